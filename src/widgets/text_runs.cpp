/*
 * Measures runs of text and paints them on one baseline, with a way out for lines wider than their
 * box. Placing, fitting and stepping from run to run all go through textAdvance(), so they agree
 * on each width. That function keeps a cache per thread, while the font generation counter is
 * shared by all threads: a font change raises it, and each thread drops its own cache at its next
 * lookup.
 */
#include "widgets/text_runs.h"

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>

#include <QHash>

#include <algorithm>
#include <atomic>

namespace orv {

namespace {

struct Metrics
{
    qreal width = 0;
    qreal ascent = 0;
    qreal descent = 0;
};

// Widths add up, but ascent and descent are maximised separately because they may come from
// different runs: 12 over 3 beside 9 over 4 makes a line of 12 + 4 = 16. No runs give zeros.
Metrics measure(const std::vector<TextRun> &runs)
{
    Metrics m;
    for (const TextRun &r : runs) {
        const QFontMetricsF fm(r.font);
        m.width += textAdvance(r.font, r.text);
        m.ascent = std::max(m.ascent, fm.ascent());
        m.descent = std::max(m.descent, fm.descent());
    }
    return m;
}

// Right wins over centre, and any other flag means left. A 40 wide line in a 100 wide box at 0
// starts at 60, 30 or 0.
qreal startX(const QRectF &box, qreal width, Qt::Alignment align)
{
    if (align & Qt::AlignRight)
        return box.right() - width;
    if (align & Qt::AlignHCenter)
        return box.left() + (box.width() - width) / 2;
    return box.left();
}

// Leaves its last font and pen on the painter, so paintRuns() calls it between save and restore or
// on a painter of its own.
void drawLine(QPainter &p, qreal x, qreal baseline, const std::vector<TextRun> &runs)
{
    for (const TextRun &r : runs) {
        p.setFont(r.font);
        p.setPen(r.color);
        p.drawText(QPointF(x, baseline), r.text);
        x += textAdvance(r.font, r.text);
    }
}

} // namespace

namespace {

// Bumped whenever type faces come or go: a face registered after a text was measured with the one
// standing in for it draws that text at another width.
std::atomic<int> fontsGeneration{0};

void watchFontDatabase()
{
    static const bool watching = [] {
        if (!qGuiApp)
            return false;
        // The counter is atomic because textAdvance() may read it on another thread than the one
        // that raises it.
        QObject::connect(qGuiApp, &QGuiApplication::fontDatabaseChanged, [] { ++fontsGeneration; });
        return true;
    }();
    Q_UNUSED(watching);
}

} // namespace

qreal textAdvance(const QFont &font, const QString &text)
{
    if (text.isEmpty())
        return 0;
    watchFontDatabase();
    // Letter spacing and the fallback families change widths too, so they are part of the key; the
    // faces the font database holds decide them as well, so a change there empties the cache.
    thread_local QHash<QString, qreal> cache;
    thread_local int generation = fontsGeneration.load();
    if (const int now = fontsGeneration.load(); now != generation) {
        cache.clear();
        generation = now;
    }
    // The separators keep the parts apart; without them families "Ab" with text "c" would share a
    // key with "A" and "bc".
    QString key = font.toString();
    key += u'\x1f';
    key += font.families().join(u',');
    key += u'\x1f';
    key += text;
    const auto it = cache.constFind(key);
    if (it != cache.constEnd())
        return *it;
    // The whole cache goes at once, with no record of which widths were used last, so it never
    // holds more than 20001 entries.
    if (cache.size() > 20000)
        cache.clear();
    const qreal w = QFontMetricsF(font).horizontalAdvance(text);
    cache.insert(key, w);
    return w;
}

QSizeF runsSize(const std::vector<TextRun> &runs)
{
    const Metrics m = measure(runs);
    return {m.width, m.ascent + m.descent};
}

void paintRuns(QPainter &p, const QRectF &box, const std::vector<TextRun> &runs, Qt::Alignment align,
               Overflow overflow)
{
    if (runs.empty() || box.width() <= 0)
        return;
    const Metrics m = measure(runs);
    const qreal height = m.ascent + m.descent;
    p.save();
    p.setClipRect(box);

    if (m.width <= box.width()) {
        const qreal baseline = box.top() + (box.height() - height) / 2 + m.ascent;
        drawLine(p, startX(box, m.width, align), baseline, runs);
        p.restore();
        return;
    }

    switch (overflow) {
    case Overflow::ScaleDown: {
        const qreal k = box.width() / m.width;
        // The painter is scaled below, so the box height is divided by k first: at k = 0.5 a 20
        // high box counts as 40. The alignment plays no part, as the scaled line fills the width
        // exactly.
        const qreal baseline = (box.height() / k - height) / 2 + m.ascent;
        p.translate(box.left(), box.top());
        p.scale(k, k);
        drawLine(p, 0, baseline, runs);
        break;
    }
    case Overflow::Elide: {
        // Keep whole runs while they fit, then cut the first one that does not.
        std::vector<TextRun> shown;
        // Width still free. In a 100 wide box, runs of 60, 30 and 50 keep the first two, cut the
        // third to the last 10 and drop whatever follows.
        qreal left = box.width();
        for (const TextRun &r : runs) {
            const qreal w = textAdvance(r.font, r.text);
            if (w <= left) {
                shown.push_back(r);
                left -= w;
                continue;
            }
            TextRun cut = r;
            cut.text = QFontMetricsF(r.font).elidedText(r.text, Qt::ElideRight, left);
            shown.push_back(cut);
            break;
        }
        // The height is that of all the runs, dropped ones included, so cutting a line does not
        // move its baseline.
        const qreal baseline = box.top() + (box.height() - height) / 2 + m.ascent;
        drawLine(p, box.left(), baseline, shown);
        break;
    }
    case Overflow::Fade: {
        // The fade erases pixels, so the line is drawn on a transparent layer first; done directly
        // on the painter it would erase the background too. The layer has device pixels to stay
        // sharp on scaled screens.
        QImage layer((box.size() * p.device()->devicePixelRatioF()).toSize(),
                     QImage::Format_ARGB32_Premultiplied);
        layer.setDevicePixelRatio(p.device()->devicePixelRatioF());
        layer.fill(Qt::transparent);
        {
            // This painter lives in its own block because it must be finished before the layer is
            // drawn.
            QPainter lp(&layer);
            lp.setRenderHints(p.renderHints());
            const qreal baseline = (box.height() - height) / 2 + m.ascent;
            drawLine(lp, 0, baseline, runs);
            // The last 24 pixels fade to nothing.
            const qreal fade = std::min<qreal>(24, box.width() / 3);
            QLinearGradient g(box.width() - fade, 0, box.width(), 0);
            g.setColorAt(0, Qt::black);
            g.setColorAt(1, Qt::transparent);
            // Keeps what is drawn in proportion to the gradient's alpha, so black serves only as
            // the opaque end and does not tint the text.
            lp.setCompositionMode(QPainter::CompositionMode_DestinationIn);
            lp.fillRect(QRectF(box.width() - fade, 0, fade, box.height()), g);
        }
        p.drawImage(box.topLeft(), layer);
        break;
    }
    }
    p.restore();
}

} // namespace orv
