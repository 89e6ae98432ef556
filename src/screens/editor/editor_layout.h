#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>
#include <cmath>

// The width rules of the sheet editor. Each takes the width available to the part it
// lays out; the sections bind their sizes to these, so the thresholds live in one place.
class EditorLayout : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

    Q_PROPERTY(qreal maxContentWidth READ maxContentWidth CONSTANT)
    Q_PROPERTY(qreal photoTileSide READ photoTileSide CONSTANT)
    // Height of one line of input text, for inputs of an exact number of lines.
    Q_PROPERTY(qreal inputLineHeight READ inputLineHeight CONSTANT)

public:
    static constexpr qreal railMinWindowWidth = 900;
    static constexpr qreal contentMaxWidth = 1250;
    static constexpr qreal identityWideMin = 800;
    static constexpr qreal fiveFieldsWideMin = 800;
    static constexpr qreal gridWideMin = 760;
    static constexpr qreal assessmentWideMin = 760;
    static constexpr qreal signaturesWideMin = 700;
    static constexpr qreal photoSide = 218;
    static constexpr qreal photoGap = 12;

    using QObject::QObject;

    qreal maxContentWidth() const { return contentMaxWidth; }
    qreal photoTileSide() const { return photoSide; }
    qreal inputLineHeight() const;

    // A rail at the left from 900 wide; a bar at the bottom below.
    static bool railFor(qreal windowWidth) { return windowWidth >= railMinWindowWidth; }
    static qreal contentWidth(qreal available)
    {
        return available < contentMaxWidth ? available : contentMaxWidth;
    }
    // Identity block: two fields a line beside the photo tile from 800, else one a line.
    static bool identityWide(qreal width) { return width >= identityWideMin; }
    static qreal identityField(qreal width)
    {
        return identityWide(width) ? (width - photoSide - photoGap) / 2 - 8 : width;
    }
    // A third of `width` less two gaps of 10, cut down to a 64th of a pixel: a third such as
    // 246.333… is not exact in binary, three of them and the gaps added up by a flow can come
    // to a hair over `width`, and the third field would wrap onto a line of its own.
    static qreal thirdOf(qreal width) { return std::floor((width - 20) / 3 * 64) / 64; }
    // A row of grid parts: three a line from 800, else one.
    static qreal fiveFieldsField(qreal width) { return width < fiveFieldsWideMin ? width : thirdOf(width); }
    // Sports profile and equipment: two a line from 760.
    static qreal gridItem(qreal width) { return width < gridWideMin ? width : (width - 10) / 2; }
    // Assessment rows stack their inputs below 760, under no column headings.
    static bool compactRows(qreal width) { return width < assessmentWideMin; }
    // Signatures: three a line from 700.
    static qreal signatureField(qreal width) { return width < signaturesWideMin ? width : thirdOf(width); }

    Q_INVOKABLE bool usesRail(qreal windowWidth) const { return railFor(windowWidth); }
    Q_INVOKABLE qreal sectionWidth(qreal available) const { return contentWidth(available); }
    Q_INVOKABLE bool identityIsWide(qreal width) const { return identityWide(width); }
    Q_INVOKABLE qreal identityFieldWidth(qreal width) const { return identityField(width); }
    Q_INVOKABLE qreal fiveFieldsWidth(qreal width) const { return fiveFieldsField(width); }
    Q_INVOKABLE qreal gridItemWidth(qreal width) const { return gridItem(width); }
    Q_INVOKABLE bool compact(qreal width) const { return compactRows(width); }
    Q_INVOKABLE qreal signatureWidth(qreal width) const { return signatureField(width); }
};
