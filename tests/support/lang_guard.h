#pragma once

#include "l10n/l10n.h"

namespace orv::test {

// Sets the UI language for one test and restores the previous one afterwards.
class LangGuard
{
public:
    explicit LangGuard(AppLang lang) : m_saved(L10n::lang()) { L10n::setLang(lang); }
    ~LangGuard() { L10n::setLang(m_saved); }
    LangGuard(const LangGuard &) = delete;
    LangGuard &operator=(const LangGuard &) = delete;

private:
    AppLang m_saved;
};

} // namespace orv::test
