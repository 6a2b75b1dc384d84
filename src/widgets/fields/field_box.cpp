/*
 * Stacks a caption, a field and one message area, where an error takes the place of the hint. The
 * constructor builds every part once, and refresh() then sets texts and visibility from the stored
 * error, hint and reserved line count, so the setters store their value and call it. An error that
 * newly appears through setError also queues a scroll of the nearest enclosing scroll area.
 */
#include "widgets/fields/field_box.h"

#include "theme/glyphs.h"
#include "theme/metrics.h"
#include "theme/palette.h"
#include "theme/text_style.h"
#include "widgets/layout_kit.h"
#include "widgets/plain_label.h"
#include "widgets/text_line.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QPainter>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace orv {

namespace {

// Errors come in a burst when a form is sent: once the burst is over, the topmost field that shows an
// error in the scrolling form is brought into view, so a long form never fails below the fold.
void bringFirstErrorIntoView(FieldBox *box)
{
    QScrollArea *area = nullptr;
    // The innermost scroll area wins when several are nested; a box outside any scroll area leaves
    // here without effect.
    for (QWidget *w = box->parentWidget(); w && !area; w = w->parentWidget())
        area = qobject_cast<QScrollArea *>(w);
    if (!area || area->property("orvErrorScrollPending").toBool())
        return;
    // The mark sits on the area, which its fields share, so five errors set in a row queue one
    // scroll, not five.
    area->setProperty("orvErrorScrollPending", true);
    // A zero delay runs this once control is back in the event loop, after the other setError
    // calls of the burst. With the area as context, the call is dropped if the area is destroyed
    // first.
    QTimer::singleShot(0, area, [area] {
        // Cleared before the early return below, or an area without content could not queue a
        // scroll again.
        area->setProperty("orvErrorScrollPending", false);
        QWidget *content = area->widget();
        if (!content)
            return;
        FieldBox *first = nullptr;
        int firstY = 0;
        // findChildren follows the object tree, not the screen, so positions are compared in
        // content coordinates: of errors at y 340 and y 120, the one at 120 is chosen.
        for (FieldBox *candidate : content->findChildren<FieldBox *>()) {
            if (!candidate->showsError() || !candidate->isVisibleTo(content))
                continue;
            const int y = candidate->mapTo(content, QPoint(0, 0)).y();
            if (!first || y < firstY) {
                first = candidate;
                firstY = y;
            }
        }
        if (first)
            area->ensureWidgetVisible(first, 0, Space::kXl);
    });
}

} // namespace

namespace {

class FieldErrorIcon final : public QWidget
{
public:
    explicit FieldErrorIcon(QWidget *parent)
        : QWidget(parent)
    {
        setFixedSize(16, 16);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        paintGlyph(p, Glyph::ErrorCircle, QRectF(rect()), Pal::negativeText());
    }
};

} // namespace

// An error passed here shows at once but queues no scroll; that is left to setError.
FieldBox::FieldBox(const QString &label, QWidget *child, bool required, std::optional<QString> error,
                   std::optional<QString> hint, QWidget *parent)
    : QWidget(parent)
    , m_child(child)
    , m_required(required)
    , m_error(std::move(error))
    , m_hint(std::move(hint))
{
    auto *column = lay::column(this, Space::kS);

    auto *labelRow = new QHBoxLayout;
    labelRow->setSpacing(0);
    m_label = new TextLine(label, Tx::fieldLabel(), this);
    m_label->setObjectName(QStringLiteral("field-label"));
    labelRow->addWidget(m_label);
    if (required) {
        auto *mark = new TextLine(QStringLiteral(" *"), Tx::fieldLabel().withWeight(700).withColor(Pal::danger()),
                                  this);
        mark->setObjectName(QStringLiteral("field-required"));
        labelRow->addWidget(mark);
    }
    labelRow->addStretch(1);
    column->addLayout(labelRow);

    if (m_child) {
        m_child->setParent(this);
        column->addWidget(m_child);
    }

    // The error or the hint under the field.
    m_messages = new QWidget(this);
    auto *messages = lay::column(m_messages);
    m_errorRow = new QWidget(m_messages);
    auto *errorLine = lay::row(m_errorRow, Space::kS);
    errorLine->addWidget(new FieldErrorIcon(m_errorRow), 0, Qt::AlignTop);
    m_errorText = new PlainLabel({}, Tx::caption().withColor(Pal::negativeText()), m_errorRow);
    m_errorText->setObjectName(QStringLiteral("field-error"));
    errorLine->addWidget(m_errorText, 1);
    messages->addWidget(m_errorRow);

    m_hintText = new PlainLabel({}, Tx::caption(), m_messages);
    m_hintText->setObjectName(QStringLiteral("field-hint"));
    messages->addWidget(m_hintText);
    messages->addStretch(1);
    column->addWidget(m_messages);
    // Beside a taller neighbour (one showing an error) the label stays on the row's top line.
    column->addStretch(1);
    // Must come after all message widgets are created, since refresh() uses them without null
    // checks.
    refresh();
}

QString FieldBox::label() const
{
    return m_label->text();
}

void FieldBox::setError(const std::optional<QString> &error)
{
    // Read before m_error is overwritten. Replacing the text of a standing error does not count as
    // appearing, so the view stays where it is.
    const bool appeared = error && !m_error;
    m_error = error;
    refresh();
    if (appeared)
        bringFirstErrorIntoView(this);
}

void FieldBox::setHint(const std::optional<QString> &hint)
{
    m_hint = hint;
    refresh();
}

void FieldBox::setReservedLines(int lines)
{
    m_reservedLines = std::max(lines, 0);
    // Rounded up so that whole lines fit: a spacing of 15.2 counts as 16, and two reserved lines
    // keep 32 pixels.
    const int line = int(std::ceil(QFontMetricsF(Tx::caption().font()).lineSpacing()));
    m_messages->setMinimumHeight(m_reservedLines * line);
    refresh();
}

bool FieldBox::showsError() const
{
    return m_error.has_value();
}

QString FieldBox::shownLine() const
{
    if (m_error)
        return *m_error;
    return m_hint.value_or(QString());
}

void FieldBox::refresh()
{
    m_errorText->setText(m_error.value_or(QString()));
    m_errorRow->setVisible(m_error.has_value());
    m_hintText->setText(m_hint.value_or(QString()));
    m_hintText->setVisible(!m_error && m_hint);
    // With lines reserved the area stays visible even when empty, because a hidden widget gives up
    // its room in the layout.
    m_messages->setVisible(m_reservedLines > 0 || m_error || m_hint);
}

} // namespace orv
