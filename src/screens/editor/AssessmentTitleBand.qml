import QtQuick

// The title block of the assessment sections: a SectionTitleBand with more room and a larger title.
SectionTitleBand {
    horizontalPadding: 16
    verticalPadding: 12
    titleSize: 16
}
