/*
 * Turns a request into HTTP/1.1 bytes and reads an answer back from whatever pieces the connection
 * delivers. The encoder settles the body first, because the head needs its size and, for a form,
 * its boundary. The parser is a state machine: feed() collects lines through takeLine(), hands
 * each to the method for the current state, and that method picks the next state. headEnded() is
 * the turning point, where the collected headers decide how the body is framed. Body bytes go
 * straight to the callback, and a false return from any step ends feed() with the state already
 * set to Stopped or Failed.
 */
#include "api/http/http_wire.h"

#include <QRandomGenerator>

#include <algorithm>
#include <cctype>

namespace orv {

namespace {

bool sameName(QByteArrayView a, QByteArrayView b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// Headers only the transport writes: the origin, the framing of the body, the connection and the
// codings of the answer.
bool isTransportHeader(const QByteArray &name)
{
    // Content-Type is not in this list: encodeRequest() drops the caller's one only when a form
    // supplies its own.
    static const char *const kOwn[] = {"Host",       "Content-Length", "Transfer-Encoding",
                                       "Connection", "Keep-Alive",     "Accept-Encoding",
                                       "TE",         "Upgrade",        "Expect",
                                       "Trailer"};
    return std::any_of(std::begin(kOwn), std::end(kOwn),
                       [&](const char *own) { return sameName(name, own); });
}

// A CR or LF left in a value would end its line early and let the rest pass as another header.
QByteArray withoutLineBreaks(QByteArray v)
{
    v.removeIf([](char c) { return c == '\r' || c == '\n' || c == '\0'; });
    return v;
}

// Quoting of names in a form-data header as browsers do it: a name can never close its quotes or
// start a new header line.
QByteArray quotedFormName(const QString &name)
{
    QByteArray out = name.toUtf8();
    out.replace('"', "%22");
    out.replace('\r', "%0D");
    out.replace('\n', "%0A");
    return out;
}

QByteArray newBoundary()
{
    // Four 32-bit words fill exactly these 16 bytes; the hex form is 32 characters, so a boundary
    // is 36 characters long with its prefix.
    QByteArray raw(16, Qt::Uninitialized);
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32 *>(raw.data()), 4);
    return "orv-" + raw.toHex();
}

bool isTokenChar(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           QByteArrayView("!#$%&'*+-.^_`|~").contains(c);
}

// The characters HTTP allows in a header name. An empty name fails, and so does one with a space
// before the colon.
bool isToken(QByteArrayView s)
{
    return !s.isEmpty() && std::all_of(s.begin(), s.end(), isTokenChar);
}

// Stricter than Qt's number parsing, which would also take a sign or surrounding spaces.
bool isDigits(QByteArrayView s)
{
    return !s.isEmpty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Splits a comma-separated header value and drops empty items: "a, ,b" gives "a" and "b", and ","
// gives an empty list.
QList<QByteArray> listItems(const QByteArray &value)
{
    QList<QByteArray> out;
    for (const QByteArray &item : value.split(',')) {
        const QByteArray t = item.trimmed();
        if (!t.isEmpty())
            out.append(t);
    }
    return out;
}

bool hasToken(const std::optional<QByteArray> &value, QByteArrayView token)
{
    if (!value)
        return false;
    const QList<QByteArray> items = listItems(*value);
    return std::any_of(items.begin(), items.end(), [&](const QByteArray &i) { return sameName(i, token); });
}

} // namespace

QByteArray encodeMultipart(const MultipartForm &form, QByteArray *boundary)
{
    QByteArray b = newBoundary();
    const auto occurs = [&form](const QByteArray &candidate) {
        return std::any_of(form.begin(), form.end(),
                           [&](const FormPart &p) { return p.data.contains(candidate); });
    };
    // A part that contained the boundary would be cut off at that point by the receiver, so a new
    // one is drawn until no part's data has it.
    while (occurs(b))
        b = newBoundary();

    QByteArray out;
    qsizetype size = 0;
    for (const FormPart &part : form)
        size += part.data.size() + 256;
    // Only an estimate of the room for part headers, to spare reallocations; longer names simply
    // make the array grow.
    out.reserve(size + 64);
    for (const FormPart &part : form) {
        out += "--" + b + "\r\nContent-Disposition: form-data; name=\"" + quotedFormName(part.name) + '"';
        if (!part.fileName.isEmpty())
            out += "; filename=\"" + quotedFormName(part.fileName) + '"';
        out += "\r\n";
        if (!part.contentType.isEmpty())
            out += "Content-Type: " + withoutLineBreaks(part.contentType) + "\r\n";
        // The empty line ends the part's headers. The line break written after the data belongs to
        // the next delimiter, not to the data, so binary content arrives unchanged.
        out += "\r\n";
        out += part.data;
        out += "\r\n";
    }
    // The trailing "--" marks the last delimiter. A form without parts consists of this line
    // alone.
    out += "--" + b + "--\r\n";
    if (boundary)
        *boundary = b;
    return out;
}

RequestWire encodeRequest(const HttpRequest &request)
{
    RequestWire wire;
    QByteArray formType;
    // A form takes precedence: request.body is ignored when both are set.
    if (request.multipart) {
        QByteArray boundary;
        wire.body = encodeMultipart(*request.multipart, &boundary);
        formType = "multipart/form-data; boundary=" + boundary;
    } else {
        wire.body = request.body;
    }

    // The fully encoded form is plain ASCII, so toLatin1() loses nothing. An empty path must
    // become "/", as a request line cannot go without a target.
    QByteArray target = request.url.path(QUrl::FullyEncoded).toLatin1();
    if (target.isEmpty())
        target = "/";
    if (request.url.hasQuery())
        target += '?' + request.url.query(QUrl::FullyEncoded).toLatin1();

    QByteArray host = request.url.host(QUrl::FullyEncoded).toLatin1();
    // A colon in the host means an IPv6 literal, which QUrl returns without brackets. They keep
    // the address apart from the port: "::1" with port 8080 becomes "[::1]:8080".
    if (host.contains(':'))
        host = '[' + host + ']';
    const int defaultPort = request.url.scheme() == QLatin1String("https") ? 443 : 80;
    const int port = request.url.port(defaultPort);
    if (port != defaultPort)
        host += ':' + QByteArray::number(port);

    QByteArray &head = wire.head;
    head = withoutLineBreaks(request.method) + ' ' + target + " HTTP/1.1\r\nHost: " + host + "\r\n";
    for (const auto &[name, value] : request.headers.entries()) {
        // With a form, the caller's Content-Type would not name the boundary generated above, so
        // it gives way to the one written after the loop.
        if (isTransportHeader(name) || (!formType.isEmpty() && sameName(name, "Content-Type")))
            continue;
        head += name + ": " + value + "\r\n";
    }
    if (!formType.isEmpty())
        head += "Content-Type: " + formType + "\r\n";
    head += "Accept-Encoding: identity\r\n";
    // These methods announce even an empty body with "Content-Length: 0", so the server need not
    // guess whether one follows. A GET without a body sends no length.
    const bool sendsBody = !wire.body.isEmpty() || request.method == "POST" || request.method == "PUT" ||
                           request.method == "PATCH";
    if (sendsBody)
        head += "Content-Length: " + QByteArray::number(wire.body.size()) + "\r\n";
    head += "\r\n";
    return wire;
}

qsizetype AnswerParser::feed(QByteArrayView data)
{
    qsizetype used = 0;
    if (!data.isEmpty() && m_state == State::StatusLine)
        m_started = true;
    while (used < data.size()) {
        switch (m_state) {
        case State::Done:
        case State::Stopped:
        case State::Failed:
            return used;
        case State::StatusLine:
        case State::Headers:
        case State::ChunkSize:
        case State::ChunkEnd:
        case State::Trailers: {
            // No line means either that its end has not arrived or that a limit was passed. In
            // both cases takeLine() has used up the input, so the loop ends.
            const std::optional<QByteArray> line = takeLine(data, used);
            if (!line)
                break;
            if (m_state == State::StatusLine) {
                // Stray empty lines before an answer are tolerated.
                if (!line->isEmpty() && !statusLine(*line))
                    return used;
            } else if (m_state == State::Headers) {
                if (!headerLine(*line))
                    return used;
            } else if (m_state == State::ChunkSize) {
                if (!chunkSizeLine(*line))
                    return used;
            } else if (m_state == State::ChunkEnd) {
                // Only the line break that closes a chunk may stand here. With a declared size of
                // 5 and the data "hello!", the "!" lands in this line and fails the answer.
                if (!line->isEmpty()) {
                    fail(QStringLiteral("a chunk longer than its size"));
                    return used;
                }
                // The count starts again for each chunk, so the 1024-byte limit applies per chunk
                // and not to the whole body.
                m_headBytes = 0;
                m_state = State::ChunkSize;
            } else if (line->isEmpty()) {
                m_state = State::Done;
            }
            break;
        }
        case State::Body:
        case State::ChunkData: {
            qsizetype n = data.size() - used;
            // Chunk data and a declared length are counted down in m_remaining; a body that runs
            // until the close takes whatever there is.
            const bool counted = m_state == State::ChunkData || m_framing == Framing::Length;
            if (counted)
                n = qsizetype(std::min<qint64>(n, m_remaining));
            // Never reaches past the counted bytes: with 4 remaining and 10 at hand, 4 are passed
            // on and the other 6 are left for the next state. The counters move before the
            // callback, so a piece that makes it stop still counts as used.
            const QByteArrayView piece = data.sliced(used, n);
            used += n;
            if (counted)
                m_remaining -= n;
            if (!body(piece))
                return used;
            if (counted && m_remaining == 0)
                m_state = m_state == State::ChunkData ? State::ChunkEnd : State::Done;
            break;
        }
        }
    }
    return used;
}

void AnswerParser::endOfStream()
{
    switch (m_state) {
    case State::Done:
    case State::Stopped:
    case State::Failed:
        return;
    case State::Body:
        // Only for this framing is the close a regular end. A body with 60 of 100 declared bytes
        // falls through to the failure below.
        if (m_framing == Framing::UntilClose) {
            m_state = State::Done;
            return;
        }
        break;
    default:
        break;
    }
    const bool started = m_started;
    fail(started ? QStringLiteral("the connection ended before the answer was whole")
                 : QStringLiteral("the connection ended without an answer"));
    m_cut = true;
}

// Keeps an unfinished line in m_line between calls, so a line may be split anywhere, even between
// CR and LF.
std::optional<QByteArray> AnswerParser::takeLine(QByteArrayView data, qsizetype &used)
{
    const bool chunkLine = m_state == State::ChunkSize || m_state == State::ChunkEnd;
    const qsizetype limit = chunkLine ? 1024 : kMaxHeadBytes;
    const qsizetype end = data.indexOf('\n', used);
    const qsizetype take = (end < 0 ? data.size() : end) - used;
    // Checked before appending, so m_line never grows past the limit. m_headBytes holds the
    // finished lines, which makes the limit one for the whole head rather than for each line.
    if (m_headBytes + m_line.size() + take > limit) {
        fail(chunkLine ? QStringLiteral("a chunk line too long")
                       : QStringLiteral("an answer head too large"));
        used = data.size();
        return std::nullopt;
    }
    m_line.append(data.sliced(used, take));
    if (end < 0) {
        used = data.size();
        return std::nullopt;
    }
    used = end + 1;
    QByteArray line = std::move(m_line);
    m_line = QByteArray();
    m_headBytes += line.size() + 1;
    if (line.endsWith('\r'))
        line.chop(1);
    return line;
}

bool AnswerParser::statusLine(const QByteArray &line)
{
    // "HTTP/1.1 200 OK"; the reason may be missing.
    if (line.size() < 12 || !line.startsWith("HTTP/1.") || (line[7] != '0' && line[7] != '1') ||
        line[8] != ' ' || !isDigits(QByteArrayView(line).sliced(9, 3)) ||
        (line.size() > 12 && line[12] != ' ')) {
        fail(QStringLiteral("not an HTTP/1.1 answer"));
        return false;
    }
    m_http10 = line[7] == '0';
    m_status = QByteArrayView(line).sliced(9, 3).toInt();
    // Headers of an interim answer must not leak into the final one.
    m_rawHeaders.clear();
    m_state = State::Headers;
    return true;
}

bool AnswerParser::headerLine(const QByteArray &line)
{
    if (line.isEmpty())
        return headEnded();
    if (line.front() == ' ' || line.front() == '\t') {
        // An obsolete folded line continues the previous header.
        if (m_rawHeaders.empty()) {
            fail(QStringLiteral("a malformed header"));
            return false;
        }
        // A later line can still extend a value, which is why headers are collected raw and
        // interpreted only in headEnded().
        m_rawHeaders.back().second += ' ' + line.trimmed();
        return true;
    }
    const qsizetype colon = line.indexOf(':');
    const QByteArray name = colon < 0 ? QByteArray() : line.left(colon);
    // A line without a colon yields an empty name, which isToken() refuses as well.
    if (!isToken(name) || int(m_rawHeaders.size()) >= kMaxHeaderCount) {
        fail(QStringLiteral("a malformed header"));
        return false;
    }
    m_rawHeaders.emplace_back(name, line.mid(colon + 1).trimmed());
    return true;
}

bool AnswerParser::headEnded()
{
    // m_headBytes is not reset on this path, so all interim heads and the final one share a single
    // 64 KiB allowance.
    if (m_status >= 100 && m_status <= 199) {
        if (m_status == 101) {
            fail(QStringLiteral("a protocol switch nobody asked for"));
            return false;
        }
        // An interim answer: the final one follows.
        m_state = State::StatusLine;
        return true;
    }

    m_headers = HttpHeaders();
    std::optional<qint64> length;
    for (const auto &[name, value] : m_rawHeaders) {
        // set() replaces a value, so repeated headers are joined by hand: "a" and then "b" are
        // kept as "a, b".
        if (const auto seen = m_headers.value(name))
            m_headers.set(name, *seen + ", " + value);
        else
            m_headers.set(name, value);
        if (sameName(name, "Content-Length")) {
            // Repeated lengths must agree.
            for (const QByteArray &item : listItems(value)) {
                // Fifteen digits always fit a qint64. "5, 5" is accepted as 5, while "5, 6" fails.
                if (!isDigits(item) || item.size() > 15 || (length && *length != item.toLongLong())) {
                    fail(QStringLiteral("an invalid Content-Length"));
                    return false;
                }
                length = item.toLongLong();
            }
            if (!length) {
                fail(QStringLiteral("an invalid Content-Length"));
                return false;
            }
        }
    }
    m_rawHeaders.clear();

    const std::optional<QByteArray> codings = m_headers.value("Transfer-Encoding");
    // These statuses have no body whatever their headers say, so this test comes before the
    // framing headers.
    if (m_status == 204 || m_status == 304) {
        m_framing = Framing::None;
    } else if (codings) {
        // Only chunked framing was asked for (no content codings): anything else is unreadable.
        const QList<QByteArray> items = listItems(*codings);
        if (items.size() != 1 || !sameName(items.front(), "chunked")) {
            fail(QStringLiteral("an unsupported transfer coding"));
            return false;
        }
        m_framing = Framing::Chunked;
    } else if (length) {
        m_framing = Framing::Length;
        m_length = *length;
    } else {
        m_framing = Framing::UntilClose;
    }
    // Reuse needs an end of the answer that is beyond doubt: a body that runs until the close
    // leaves no connection, and an answer with both a transfer coding and a length is ambiguous.
    m_keepAlive = !m_http10 && !hasToken(m_headers.value("Connection"), "close") &&
                  m_framing != Framing::UntilClose && !(codings && length);

    // Called once status, headers, framing, length and keep-alive are all set, and before any body
    // byte, so the callback may query them.
    if (onHead && !onHead()) {
        m_state = State::Stopped;
        return false;
    }
    m_headBytes = 0;
    switch (m_framing) {
    case Framing::None:
        m_state = State::Done;
        break;
    case Framing::Length:
        m_remaining = m_length;
        // An empty body must finish here: feed() acts only when there are bytes, and none would
        // follow.
        m_state = m_length == 0 ? State::Done : State::Body;
        break;
    case Framing::Chunked:
        m_state = State::ChunkSize;
        break;
    case Framing::UntilClose:
        m_state = State::Body;
        break;
    }
    return true;
}

bool AnswerParser::chunkSizeLine(const QByteArray &line)
{
    // "1a3f;name=value": the size in hex, extensions ignored.
    const qsizetype semicolon = line.indexOf(';');
    const QByteArray digits = (semicolon < 0 ? line : line.left(semicolon)).trimmed();
    bool ok = false;
    // Fifteen hex digits are 60 bits and cannot overflow; "1a3f" gives 6719. The digit test below
    // also refuses signs and prefixes that toLongLong() may accept.
    const qint64 size = digits.size() <= 15 ? digits.toLongLong(&ok, 16) : -1;
    if (!ok || size < 0 ||
        !std::all_of(digits.begin(), digits.end(), [](char c) { return std::isxdigit(uchar(c)); })) {
        fail(QStringLiteral("an invalid chunk size"));
        return false;
    }
    if (size == 0) {
        // The last chunk. Trailers get a fresh head allowance and are read and discarded up to the
        // empty line.
        m_headBytes = 0;
        m_state = State::Trailers;
    } else {
        m_remaining = size;
        m_state = State::ChunkData;
    }
    return true;
}

bool AnswerParser::body(QByteArrayView piece)
{
    // Without a callback the bytes are dropped and parsing goes on.
    if (piece.isEmpty() || !onBody || onBody(piece))
        return true;
    m_state = State::Stopped;
    return false;
}

// Only records the failure; the caller must still return false or nullopt to leave feed().
void AnswerParser::fail(const QString &why)
{
    m_state = State::Failed;
    m_error = why;
}

} // namespace orv
