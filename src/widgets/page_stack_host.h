#pragma once

namespace orv {

// What a section's page stack offers to the back link of the pages it holds.
class PageStackHost
{
public:
    virtual ~PageStackHost() = default;
    // Closes the top page when there is one above the root; false when nothing was closed.
    virtual bool closeTopPage() = 0;
};

} // namespace orv
