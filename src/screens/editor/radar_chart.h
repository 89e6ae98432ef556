#pragma once

#include <QColor>
#include <QList>
#include <QPolygonF>
#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

// The radar of one assessment section's scores, one axis per item, in the theme's
// colours. The editor re-binds `values` on every keystroke; the chart repaints only
// when a score or a theme colour really changed.
class RadarChart : public QQuickPaintedItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QList<int> values READ values WRITE setValues NOTIFY valuesChanged)
    Q_PROPERTY(int maxValue READ maxValue WRITE setMaxValue NOTIFY maxValueChanged)
    // Scores of an earlier sheet, drawn as a dashed outline under the current ones; an
    // empty list, or one that rates no axis, draws nothing more.
    Q_PROPERTY(QList<int> comparisonValues READ comparisonValues WRITE setComparisonValues NOTIFY
            comparisonValuesChanged)

public:
    static constexpr int defaultSide = 360;

    explicit RadarChart(QQuickItem *parent = nullptr);

    const QList<int> &values() const { return m_values; }
    void setValues(const QList<int> &values);
    int maxValue() const { return m_maxValue; }
    void setMaxValue(int maxValue);
    const QList<int> &comparisonValues() const { return m_comparisonValues; }
    void setComparisonValues(const QList<int> &values);
    // The vertices of the dashed outline on the current canvas; empty when none is drawn.
    QPolygonF comparisonOutline() const;

    void paint(QPainter *painter) override;

    // How often the chart has asked for a repaint of its own accord (not counting
    // resizes), so tests can tell a needless repaint from a needed one.
    int repaintRequests() const { return m_repaintRequests; }

signals:
    void valuesChanged();
    void maxValueChanged();
    void comparisonValuesChanged();

private:
    struct Colors
    {
        QColor outlineVariant;
        QColor tertiary;
        QColor onSurface;
        QColor onSurfaceVariant;
        QColor outline;
        bool operator==(const Colors &) const = default;
    };

    static Colors themeColors();
    void refreshColors();
    void requestRepaint();

    QList<int> m_values;
    QList<int> m_comparisonValues;
    int m_maxValue = 5;
    Colors m_colors;
    int m_repaintRequests = 0;
};
