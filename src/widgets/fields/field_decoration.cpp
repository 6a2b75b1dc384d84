/*
 * Gives a line edit its hint text, error state, leading icon and trailing text. Earlier additions
 * are found again by object name, so a repeated call replaces them. The error state lives as a
 * dynamic property on the widget itself, written by setFieldError and read by fieldError.
 */
#include "widgets/fields/field_decoration.h"

#include "theme/palette.h"
#include "theme/text_style.h"
#include "widgets/text_line.h"

#include <QAction>
#include <QEvent>
#include <QLineEdit>
#include <QStyle>

#include <cmath>

namespace orv {

namespace {

const char *const kPrefixAction = "orv-field-prefix";
const char *const kSuffixName = "field-suffix";

// Keeps the trailing text at the right end of its field, inside the border.
class SuffixKeeper final : public QObject
{
public:
    // The keeper is a child of the suffix, so deleting the suffix also ends the event filter.
    SuffixKeeper(QLineEdit *field, TextLine *suffix)
        : QObject(suffix)
        , m_field(field)
        , m_suffix(suffix)
    {
        field->installEventFilter(this);
        place();
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_field && (event->type() == QEvent::Resize || event->type() == QEvent::Show))
            place();
        return false;
    }

    void place()
    {
        const int w = m_suffix->sizeHint().width();
        // In a field 200 wide, a suffix of 30 starts at 158 and ends 12 short of the edge; the
        // right text margin becomes 40, which keeps typed text clear of it.
        m_suffix->setGeometry(m_field->width() - 12 - w, 0, w, m_field->height());
        QMargins m = m_field->textMargins();
        m.setRight(w + 10);
        m_field->setTextMargins(m);
    }

private:
    QLineEdit *m_field;
    TextLine *m_suffix;
};

} // namespace

void setFieldError(QWidget *field, bool error)
{
    // A property not yet set reads as false, so clearing a field that never had an error skips the
    // costly polish.
    if (!field || field->property("error").toBool() == error)
        return;
    field->setProperty("error", error);
    // The style sheet reads the property only when the widget is polished again.
    field->style()->unpolish(field);
    field->style()->polish(field);
    field->update();
}

bool fieldError(const QWidget *field)
{
    return field && field->property("error").toBool();
}

void decorateField(QLineEdit *field, const FieldDecoration &decoration)
{
    field->setPlaceholderText(decoration.hint);
    setFieldError(field, decoration.error);

    // actions() returns a list of its own, so removing from the field inside the loop is fine.
    // Actions with other names stay.
    for (QAction *a : field->actions()) {
        if (a->objectName() == QLatin1String(kPrefixAction)) {
            field->removeAction(a);
            a->deleteLater();
        }
    }
    if (decoration.prefix) {
        QAction *a = field->addAction(glyphIcon(*decoration.prefix, Pal::muted()), QLineEdit::LeadingPosition);
        a->setObjectName(QLatin1String(kPrefixAction));
    }

    if (auto *old = field->findChild<TextLine *>(QLatin1String(kSuffixName), Qt::FindDirectChildrenOnly)) {
        delete old;
        QMargins m = field->textMargins();
        m.setRight(0);
        field->setTextMargins(m);
    }
    if (!decoration.suffix.isEmpty()) {
        auto *suffix = new TextLine(decoration.suffix, Tx::currencySuffix(), field);
        suffix->setObjectName(QLatin1String(kSuffixName));
        suffix->setAttribute(Qt::WA_TransparentForMouseEvents);
        new SuffixKeeper(field, suffix);
        // A child added to a parent already on screen stays hidden until shown.
        suffix->show();
    }
}

} // namespace orv
