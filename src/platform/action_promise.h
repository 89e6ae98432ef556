#pragma once

#include "platform/thread_handover.h"

#include <QFuture>
#include <QPromise>
#include <exception>
#include <memory>
#include <optional>

// The promise of an action whose steps run on several threads, any of which may end it: with
// false when the user cancelled, true once done, or the failure; never with neither, which would
// leave the caller nothing to tell the user. Copies share the one promise.
class ActionPromise
{
public:
    ActionPromise()
        : m_promise(std::make_shared<QPromise<bool>>())
    {
        m_promise->start();
    }

    QFuture<bool> future() const { return m_promise->future(); }
    const std::shared_ptr<QPromise<bool>> &shared() const { return m_promise; }

    // A callable that ends the action with `outcome`, or with `failure` when there is one.
    auto settler() const
    {
        return [promise = m_promise](std::optional<bool> outcome, std::exception_ptr failure) {
            if (failure)
                promise->setException(failure);
            else if (outcome)
                promise->addResult(*outcome);
            HandOver::finish(*promise);
        };
    }
    // A callable that tells how far the action has come, from 0 to 1, on a range of `maximum`.
    auto reporter(int maximum) const
    {
        return
            [promise = m_promise, maximum](double done) { promise->setProgressValue(int(done * maximum)); };
    }

private:
    std::shared_ptr<QPromise<bool>> m_promise;
};
