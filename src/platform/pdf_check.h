#pragma once

#include <QByteArrayView>

namespace orv {

// Whether bytes the server sent as a PDF have the frame of one: the "%PDF-n.n" header at the start,
// the end-of-file marker at the end, and a "startxref" before it that points at a cross-reference
// (a classic table or a cross-reference stream object) inside the document. An empty body, an HTML
// page, a document cut short or random bytes fail. The pages themselves are not parsed.
bool isPdfDocument(QByteArrayView bytes);

} // namespace orv
