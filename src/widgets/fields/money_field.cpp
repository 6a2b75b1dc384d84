#include "widgets/fields/money_field.h"

#include "money/format.h"
#include "theme/metrics.h"
#include "theme/text_style.h"
#include "widgets/layout_kit.h"
#include "widgets/text_runs.h"
#include "widgets/fields/field_decoration.h"
#include "widgets/money_line_edit.h"

#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

namespace orv {

MoneyField::MoneyField(MoneyFieldArgs args, QWidget *parent)
    : QWidget(parent)
    , m_edit(new MoneyLineEdit(this))
    , m_args(std::move(args))
{
    auto *column = lay::column(this);
    column->addWidget(m_edit);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);

    m_edit->setObjectName(QStringLiteral("money-field"));
    m_edit->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    const TextStyle figures =
        m_args.large ? Tx::tnum(Tx::bodyStrong().withSize(18).withWeight(700)) : Tx::tnum(Tx::bodyStrong());
    // The style sheet sets a size for every field; the amount's own size and weight win over it.
    m_edit->setStyleSheet(QStringLiteral("QLineEdit { font-family: \"%1\"; font-size: %2px; font-weight: %3; }")
                              .arg(figures.font().family())
                              .arg(figures.size)
                              .arg(figures.weight));
    m_edit->setFont(figures.font());
    m_edit->setFixedHeight(m_args.large ? 52 : kFieldHeight);
    decorateField(m_edit, {.hint = QStringLiteral("0"), .error = m_args.error, .suffix = Fmt::currency()});

    if (m_args.onChanged)
        connect(m_edit, &QLineEdit::textChanged, this, [this](const QString &t) { m_args.onChanged(t); });
    connect(m_edit, &QLineEdit::returnPressed, this, [this] {
        if (m_args.onSubmitted)
            m_args.onSubmitted(m_edit->text());
        else if (QWidget *next = m_edit->nextInFocusChain(); next && next != m_edit)
            next->setFocus(Qt::TabFocusReason);
    });
}

QString MoneyField::text() const
{
    return m_edit->text();
}

void MoneyField::setText(const QString &text)
{
    m_edit->setText(text);
}

std::optional<Money> MoneyField::amount() const
{
    return m_edit->amount();
}

void MoneyField::setAmount(const Money &amount)
{
    m_edit->setAmount(amount);
}

void MoneyField::setError(bool error)
{
    setFieldError(m_edit, error);
}

bool MoneyField::hasError() const
{
    return fieldError(m_edit);
}

int MoneyField::widthFor(const QString &figures) const
{
    // The text, the margins the currency word takes, the style's padding and border, and the line
    // edit's own two pixels on each side.
    // The style sheet's font and padding apply once the field is polished, shown or not.
    m_edit->ensurePolished();
    const QMargins margins = m_edit->textMargins();
    const int text = int(std::ceil(textAdvance(m_edit->font(), figures)));
    return text + margins.left() + margins.right() + 2 * kFieldPadding + 2 * 2;
}

void MoneyField::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (m_shown)
        return;
    m_shown = true;
    if (m_args.autofocus)
        QTimer::singleShot(0, m_edit, [edit = m_edit] { edit->setFocus(Qt::OtherFocusReason); });
}

} // namespace orv
