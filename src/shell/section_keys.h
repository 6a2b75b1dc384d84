#pragma once

namespace orv {

class DataListPageBase;

// Hands a list page that wants the section keys to its section: F5 reloads it and Ctrl+F gives its
// search box the focus. Works from the page's constructor on: when the page is not yet inside a
// section, it binds as soon as it is first shown there. Pages that do not want the keys are left alone.
void bindSectionKeys(DataListPageBase *page);

} // namespace orv
