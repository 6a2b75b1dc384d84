#pragma once

#include <cstddef>
#include <vector>

namespace orv {

class DemoFrame;
class FakeData;

// The key to the demo's tables whose rows belong to someone: the journal, the shifts, the accounts
// and their balances, cash handovers, attached files, drafts, exports, change requests of entries and
// devices. Only the frame (which hands those rows out as the running operation lets the user reach
// them) and the books' own seeds hold it, so an operation cannot read or change such a row around
// the frame: without a key the compiler refuses. tests/tree/demo_reach_test.cpp keeps this list.
class DemoRawKey
{
    DemoRawKey() = default;

    friend class DemoFrame;
    friend class FakeData;
    // The seeds that lay down the demo's handovers, statements and nettings.
    friend void demoPackSeed(DemoFrame &d);
    friend void demoPackSeedBooks(DemoFrame &d);
    friend void demoCloseSeed(DemoFrame &d);
    friend void demoSeedBank(DemoFrame &d);
    // Tests only: defined in tests/support/demo_raw_key.cpp and nowhere under src/, so a program
    // that calls it does not link.
    friend DemoRawKey demoRawForTests();
};

// A table whose rows belong to someone: read and changed through the frame (DemoFrame::reach and
// its siblings), or with the key.
template<class Row> class DemoHeld
{
public:
    // How many rows the table holds, whoever's they are.
    std::size_t size() const { return m_rows.size(); }
    std::vector<Row> &raw(DemoRawKey) { return m_rows; }
    const std::vector<Row> &raw(DemoRawKey) const { return m_rows; }

private:
    std::vector<Row> m_rows;
};

} // namespace orv
