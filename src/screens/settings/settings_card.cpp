/*
 * Builds the panels and rows that settings pages are put together from, plus small helpers for
 * dividers, layouts and line edits. A card keeps a fixed header widget above a replaceable body in
 * one column, and the optional trailing widget sits in the header's row after the texts. The
 * constructor sets up these layouts and the setters later swap widgets inside them. Widgets handed
 * in are reparented, so the card or row owns them from then on.
 */
#include "screens/settings/settings_card.h"

#include "theme/metrics.h"
#include "theme/palette.h"
#include "theme/text_style.h"
#include "widgets/fields/field_decoration.h"
#include "widgets/layout_kit.h"
#include "widgets/plain_label.h"
#include "widgets/text_line.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace orv {

// Body and trailing may be null; the card then has only its header, or a header with texts alone,
// and a setter can fill the place later.
SettingsCard::SettingsCard(const QString &title, const QString &subtitle, QWidget *body, QWidget *trailing,
                           QWidget *parent)
    : QFrame(parent)
    , m_body(body)
    , m_trailing(trailing)
{
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(20, 16, 20, 18);
    m_column->setSpacing(14);

    m_header = new QWidget(this);
    auto *row = lay::row(m_header, Space::kL);
    auto *texts = lay::column(nullptr, Space::kXxs);
    auto *titleLine = new TextLine(title, Tx::panelTitle(), m_header);
    titleLine->setObjectName(QStringLiteral("card-title"));
    texts->addWidget(titleLine);
    // No label is made for an empty subtitle, so the column adds no spacing for one under the
    // title.
    if (!subtitle.isEmpty()) {
        auto *sub = new PlainLabel(subtitle, Tx::bodyMuted(), m_header);
        sub->setWordWrap(true);
        texts->addWidget(sub);
    }
    row->addLayout(texts, 1);
    if (m_trailing) {
        m_trailing->setParent(m_header);
        row->addWidget(m_trailing, 0, Qt::AlignTop | Qt::AlignRight);
    }
    m_column->addWidget(m_header);
    if (m_body) {
        m_body->setParent(this);
        m_column->addWidget(m_body);
    }
}

// Null removes the body and leaves the header. Pass a widget other than the current body, because
// the current one is scheduled for deletion first.
void SettingsCard::setBody(QWidget *body)
{
    if (m_body) {
        m_column->removeWidget(m_body);
        // Deletion waits for the event loop, so a signal handler of the old body may make this
        // call. Until then the widget still exists, hence the removal from the layout and the
        // hide.
        m_body->deleteLater();
        m_body->hide();
    }
    m_body = body;
    if (m_body) {
        m_body->setParent(this);
        m_column->addWidget(m_body);
        // Changing the parent hides a widget, and this card may already be on screen. The
        // constructor needs no such call, as children appear together with the card.
        m_body->show();
    }
}

void SettingsCard::setTrailing(QWidget *trailing)
{
    // The cast relies on the constructor having given the header a horizontal row; a different
    // header layout would have to change here too.
    auto *row = static_cast<QHBoxLayout *>(m_header->layout());
    if (m_trailing) {
        row->removeWidget(m_trailing);
        m_trailing->deleteLater();
        m_trailing->hide();
    }
    m_trailing = trailing;
    if (m_trailing) {
        m_trailing->setParent(m_header);
        row->addWidget(m_trailing, 0, Qt::AlignTop | Qt::AlignRight);
        m_trailing->show();
    }
}

void SettingsCard::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    // The one-pixel pen is centred on the path, so half a pixel of inset keeps the border inside
    // the widget: at width 100 the path runs from 0.5 to 99.5 and the stroke covers 0 to 100.
    path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
    p.fillPath(path, Pal::white());
    p.setPen(QPen(Pal::line(), 1));
    p.drawPath(path);
}

SettingsRow::SettingsRow(const QString &title, const QString &subtitle, QWidget *trailing, QWidget *parent)
    : QWidget(parent)
    , m_trailing(trailing)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, Space::kS, 0, Space::kS);
    row->setSpacing(Space::kXl);
    auto *texts = lay::column(nullptr, Space::kXxs);
    m_title = new TextLine(title, Tx::bodyStrong(), this);
    texts->addWidget(m_title);
    auto *sub = new PlainLabel(subtitle, Tx::caption(), this);
    sub->setWordWrap(true);
    // Unlike in the card, the label exists even for an empty subtitle and is only hidden, so
    // subtitle() has a label to read.
    sub->setVisible(!subtitle.isEmpty());
    m_subtitle = sub;
    texts->addWidget(sub);
    row->addLayout(texts, 1);
    if (m_trailing) {
        m_trailing->setParent(this);
        row->addWidget(m_trailing, 0, Qt::AlignVCenter | Qt::AlignRight);
    }
}

QString SettingsRow::title() const
{
    return m_title->text();
}

QString SettingsRow::subtitle() const
{
    // The field is declared as a plain QWidget; the cast holds because the constructor stores
    // nothing but a PlainLabel in it.
    return static_cast<PlainLabel *>(m_subtitle)->text();
}

QWidget *settingsDivider(QWidget *parent)
{
    auto *line = new QFrame(parent);
    line->setFixedHeight(1);
    // Without the automatic fill, the Window colour set below would not be painted for this child
    // widget.
    line->setAutoFillBackground(true);
    QPalette pal = line->palette();
    pal.setColor(QPalette::Window, Pal::lightLine());
    line->setPalette(pal);
    return line;
}

void clearSettingsLayout(QLayout *layout)
{
    lay::clear(layout);
}

void decorateSettingsField(QLineEdit *field, const QString &hint)
{
    field->setFixedHeight(kFieldHeight);
    // An empty hint falls back to the placeholder the field already carries.
    decorateField(field, {.hint = hint.isEmpty() ? field->placeholderText() : hint});
}

} // namespace orv
