#include "api/demo/demo_f2f.h"
#include "api/demo/demo_frame.h"

namespace orv {

void demoParseImport(DemoImport &) { throw DemoFrame::notInDemo(); }
std::map<QString, QString> demoSuggestMapping(const QStringList &) { return {}; }
bool demoMappingReady(const std::map<QString, QString> &) { return false; }
QString demoMaskAccount(const QString &text) { return text; }

} // namespace orv
