#pragma once

#include "shell/page_stack.h"

namespace orv::test {

// While it lives, a page stack's transitions take no time: a pushed page is in place, and a closed
// one on its way out, as soon as the push or pop returns.
class InstantPages
{
public:
    InstantPages() : m_saved(PageStack::transitionScale()) { PageStack::setTransitionScale(0); }
    ~InstantPages() { PageStack::setTransitionScale(m_saved); }
    InstantPages(const InstantPages &) = delete;
    InstantPages &operator=(const InstantPages &) = delete;

private:
    qreal m_saved;
};

} // namespace orv::test
