/*
 * Passes a non-empty set of changed books on to listeners.
 */
#include "api/book_changes.h"

namespace orv {

void BookChanges::announce(Books books)
{
    if (books)
        Q_EMIT touched(books);
}

} // namespace orv
