#pragma once

#include <QFuture>
#include <QString>
#include <functional>

class QPagedPaintDevice;

// The system print dialog. The document paints its pages onto whatever printer the user
// picks; it may be asked to paint again.
class PrintService
{
public:
    using PaintPages = std::function<void(QPagedPaintDevice &)>;

    virtual ~PrintService() = default;
    // Completes when the job has been handed to the printer (true) or the dialog was
    // cancelled (false); fails when painting fails.
    virtual QFuture<bool> print(const QString &jobName, const PaintPages &paint) = 0;
};

class NativePrintService final : public PrintService
{
public:
    QFuture<bool> print(const QString &jobName, const PaintPages &paint) override;
};
