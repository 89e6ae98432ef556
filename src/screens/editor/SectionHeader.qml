import QtQuick

// The title block of the assessment sections: a Bar with more room and a larger title.
Bar {
    horizontalPadding: 16
    verticalPadding: 12
    titleSize: 16
}
