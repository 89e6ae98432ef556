/*
 * Constructs the page request; the sheet must not be null, since the getters dereference it.
 */
#include "screens/editor/sheet_editor_request.h"

SheetEditorRequest::SheetEditorRequest(SheetPtr sheet, QString brandingTitle, QObject *parent)
    : PageRequest(parent)
    , m_sheet(std::move(sheet))
    , m_brandingTitle(std::move(brandingTitle))
{ }
