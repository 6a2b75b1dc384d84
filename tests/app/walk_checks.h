#pragma once

// What the screen walks check on every state they reach, beside the layout of their own file:
// - words: a visible text holds no word of another language. The words of each language are those of
//   its own text tables (and its month and weekday names); a word that only the Uzbek tables use is
//   foreign on a Russian or English screen, a Cyrillic word on an Uzbek or English one, a word that only
//   the English tables use on an Uzbek one. The names the firm typed (people, firms, goods, cashboxes)
//   are data and stay as typed: the walk takes them from the demo's books and reads past them.
// - reach: every button, field, status badge and figure lies wholly inside the window, or inside a
//   scroll area that brings it into view; an open list lies inside the window and no item of it is cut.
// - cover: the toast covers none of the window's enabled controls.
// - figures: no widget lies over an amount, and a key figure scales down only when its card has no
//   room for it, never to leave room for a picture beside it.
// - tables: where a table has a column of free text, that column gives way before any other text is cut.
// - covered or cut (coveredOrCut): a meeting's card over anything of the page, the toast over a control,
//   a figure, a status or the top bar, a text cut without an ellipsis or without its whole text in a
//   tooltip, a name, amount, date or title cut with "…" (only free text may be), free text cut while its
//   row has room, a status or a figure cut, a table whose columns run out of view with no scroll bar, a
//   list scrolling in a box while the page has room below it, an open list cut short, past the window,
//   or scrolling with fewer than twelve items.

#include "api/demo/demo_feature_state.h"
#include "visible_tree.h"
#include "demo_raw_key.h"
#include "api/demo/demo_frame.h"
#include "api/demo/demo_ledger.h"
#include "api/json_rules.h"
#include "l10n/l10n.h"
#include "l10n/text_table.h"
#include "widgets/choice_menu.h"
#include "widgets/clamped_text.h"
#include "widgets/free_text.h"
#include "widgets/key_value.h"
#include "screens/meetings/meeting_banners.h"
#include "widgets/btn.h"
#include "widgets/list/orv_table.h"
#include "widgets/list/two_line.h"
#include "widgets/modal_place.h"
#include "widgets/money_text.h"
#include "widgets/phase_tag.h"
#include "widgets/status_pill.h"
#include "widgets/text_line.h"
#include "widgets/text_runs.h"
#include "widgets/toast.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QListView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QStyleOption>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QSet>
#include <QTextEdit>
#include <QBoxLayout>
#include <QSpacerItem>

#include <algorithm>
#include <map>
#include <optional>

namespace orv::test::walk {

// The words of one text, lower-case: runs of letters (the Uzbek ʻ and ʼ are letters).
inline QStringList wordsOf(const QString &text)
{
    static const QRegularExpression word(QStringLiteral("\\p{L}+"), QRegularExpression::UseUnicodePropertiesOption);
    QStringList out;
    for (auto it = word.globalMatch(text); it.hasNext();)
        out << it.next().captured(0).toLower();
    return out;
}

inline bool isCyrillic(const QString &word)
{
    return std::any_of(word.begin(), word.end(), [](QChar c) { return c.unicode() >= 0x0400 && c.unicode() <= 0x04FF; });
}

struct Vocabulary
{
    QSet<QString> uz;
    QSet<QString> ru;
    QSet<QString> en;
};

// Every word of each language's texts, placeholders left out.
inline const Vocabulary &vocabulary()
{
    static const Vocabulary v = [] {
        static const QRegularExpression placeholder(QStringLiteral("\\{[A-Za-z_][A-Za-z0-9_]*\\}"));
        const auto add = [](QSet<QString> &set, std::u16string_view text) {
            QString t = QString::fromUtf16(text.data(), qsizetype(text.size()));
            t.remove(placeholder);
            for (const QString &w : wordsOf(t))
                set.insert(w);
        };
        Vocabulary out;
        for (std::size_t i = 0; i < texts::kRowCount; ++i) {
            add(out.uz, texts::kRows[i].uz);
            add(out.ru, texts::kRows[i].ru);
            add(out.en, texts::kRows[i].en);
        }
        return out;
    }();
    return v;
}

// `text` less its ids, numbers and codes: letters glued to digits ("ce62c034…0deb", "A7") and a long
// run of hex digits (a device's id cut short) are no word of any language, whatever letters they happen
// to hold. A word beside a number ("12-dekabr") is still a word.
inline QString withoutCodes(const QString &text)
{
    static const QRegularExpression glued(QStringLiteral("[\\p{L}\\d]*\\d[\\p{L}\\d]*"),
                                          QRegularExpression::UseUnicodePropertiesOption);
    static const QRegularExpression hexId(QString::fromUtf8("(?<!\\S)[0-9A-Fa-f…-]{8,}(?!\\S)"));
    QString out = text;
    out.replace(hexId, QStringLiteral(" "));
    out.replace(glued, QStringLiteral(" "));
    return out;
}

// The first word of `text` that is not of the screen's language, or nothing. `names` (the firm's data)
// are read past, the longest first.
inline QString foreignWord(QString text, AppLang lang, const QStringList &names)
{
    // A text kept as a key and its parameters is made words before it is shown; a label's own colon is
    // not written twice ("Left to pay::").
    if (text.contains(QStringLiteral("orv-text:")))
        return QStringLiteral("orv-text");
    if (text.contains(QStringLiteral("::")))
        return QStringLiteral("::");
    for (const QString &name : names)
        if (name.size() > 1 && text.contains(name))
            text.replace(name, QStringLiteral(" "));
    // A placeholder of a template ("{company}") and a file's name are not words of the screen.
    static const QRegularExpression notWords(
        QStringLiteral("\\{[A-Za-z_]+\\}|\\S+\\.(?:pdf|xlsx|csv|txt|png|jpe?g|webp)\\b"));
    text.remove(notWords);
    text = withoutCodes(text);
    const Vocabulary &v = vocabulary();
    for (const QString &w : wordsOf(text)) {
        const bool cyrillic = isCyrillic(w);
        switch (lang) {
        case AppLang::Ru:
            if (!cyrillic && w.size() >= 3 && v.uz.contains(w) && !v.en.contains(w) && !v.ru.contains(w))
                return w;
            break;
        case AppLang::En:
            if (cyrillic || (w.size() >= 3 && v.uz.contains(w) && !v.en.contains(w)))
                return w;
            break;
        case AppLang::Uz:
            if (cyrillic || (w.size() >= 4 && v.en.contains(w) && !v.uz.contains(w)))
                return w;
            break;
        }
    }
    return {};
}

// What a person reads in a widget of the kit or of Qt.
inline QStringList shownTextsOf(const QWidget *w)
{
    QStringList out;
    if (auto *label = qobject_cast<const QLabel *>(w))
        out << label->text();
    else if (auto *line = qobject_cast<const TextLine *>(w))
        out << line->text();
    else if (auto *two = qobject_cast<const TwoLine *>(w))
        out << two->primary() << two->secondary();
    else if (auto *pill = qobject_cast<const StatusPill *>(w))
        out << pill->label();
    else if (auto *tag = qobject_cast<const PhaseTag *>(w))
        out << tag->label();
    else if (auto *money = qobject_cast<const MoneyText *>(w))
        out << money->amountText();
    else if (auto *button = qobject_cast<const QAbstractButton *>(w))
        out << button->text();
    else if (auto *edit = qobject_cast<const QLineEdit *>(w))
        out << edit->placeholderText() << edit->text();
    else if (auto *plain = qobject_cast<const QPlainTextEdit *>(w))
        out << plain->placeholderText() << plain->toPlainText();
    else if (auto *combo = qobject_cast<const QComboBox *>(w)) {
        for (int i = 0; i < combo->count(); ++i)
            out << combo->itemText(i);
    } else if (auto *menu = qobject_cast<const ChoiceMenu *>(w)) {
        for (const ChoiceItem &item : menu->items())
            out << item.label << item.trailing;
    }
    out << w->toolTip() << w->accessibleName();
    out.removeAll(QString());
    return out;
}

inline QString describeWidget(const QWidget *w)
{
    QString path;
    for (const QWidget *p = w->parentWidget(); p && path.count(u'/') < 3; p = p->parentWidget())
        if (!p->objectName().isEmpty())
            path = p->objectName() + u'/' + path;
    return path + (w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className()) : w->objectName());
}

// Every visible text under `root` (itself included) with a word not of the screen's language.
inline QStringList foreignWords(QWidget *root, AppLang lang, const QStringList &names)
{
    QStringList faults;
    if (!root || !root->isVisible())
        return faults;
    QList<QWidget *> all = visibleWidgets(root);
    all.prepend(root);
    for (QWidget *w : all) {
        if (!w->isVisible())
            continue;
        for (const QString &text : shownTextsOf(w))
            if (const QString word = foreignWord(text, lang, names); !word.isEmpty())
                faults << QStringLiteral("not %1: \"%2\" in \"%3\" (%4)")
                              .arg(code(lang), word, text.left(90), describeWidget(w));
    }
    faults.removeDuplicates();
    return faults;
}

// The names the firm typed, from the demo's books: people and their posts, firms, goods and materials,
// cashboxes and bank accounts, the users. Longest first, so a longer name is read past before a shorter
// one inside it.
inline QStringList firmNames(const DemoFrame &d)
{
    QStringList names;
    const FakeData &books = d.ledger;
    for (const auto *list : {&books.customers, &books.suppliers})
        for (const Counterparty &c : *list)
            names << c.name;
    for (const EmployeeRef &e : books.employees)
        names << e.name << e.position << e.department;
    for (const FakeOrder &o : books.orders)
        names << o.item;
    for (const FakePo &p : books.pos)
        names << p.item;
    for (const StockValueRow &s : books.stock)
        names << s.name << s.unit << s.category;
    for (const AccountRef &a : books.accountRefs(orv::test::raw()))
        names << a.name;
    for (const auto &[id, box] : books.cashboxes(orv::test::raw()))
        names << box.ref.name;
    for (const AccountingUser &u : d.users())
        names << u.name;
    // What people typed elsewhere: meetings' titles, the suppliers of supplies, the candidates of
    // referrals, and each language's own name in the language picker.
    for (const MeetingInfo &m : d.meetings)
        names << m.rawTitle << m.description.value_or(QString());
    for (const MeetingHistoryRow &m : d.meetingHistory)
        names << m.rawTitle << m.hostName.value_or(QString());
    for (const Supply &s : d.features->supplies)
        names << s.supplier;
    for (const Json &r : d.features->referral.referrals)
        names << jr::s(jr::at(r, "candidate_name")) << jr::s(jr::at(r, "candidate_company"));
    for (const AppLang lang : {AppLang::Uz, AppLang::Ru, AppLang::En})
        names << label(lang);
    names.removeAll(QString());
    names.removeDuplicates();
    std::sort(names.begin(), names.end(), [](const QString &a, const QString &b) { return a.size() > b.size(); });
    return names;
}

// The part of `w` on view in its window: clipped by every parent and by the window itself.
inline QRect onView(const QWidget *w)
{
    QRect shown(w->mapTo(w->window(), QPoint(0, 0)), w->size());
    for (const QWidget *p = w->parentWidget(); p && !p->isWindow(); p = p->parentWidget())
        shown &= QRect(p->mapTo(p->window(), QPoint(0, 0)), p->size());
    return shown & w->window()->rect();
}

// Whether a scroll area around `w` can bring the part of it that is out of view into view: vertically
// (`vertical`) or sideways. A row of a table is brought into view by the table.
inline bool scrollsIntoView(const QWidget *w, bool vertical)
{
    for (const QWidget *p = w->parentWidget(); p && !p->isWindow(); p = p->parentWidget()) {
        if (vertical && qobject_cast<const OrvTableBase *>(p))
            return true;
        auto *area = qobject_cast<const QAbstractScrollArea *>(p);
        if (!area || !area->viewport()->isAncestorOf(w))
            continue;
        const QScrollBar *bar = vertical ? area->verticalScrollBar() : area->horizontalScrollBar();
        // A bar turned off keeps its range but brings nothing into view: a page wider than its area
        // with no sideways bar runs past its right edge.
        if (!vertical && area->horizontalScrollBarPolicy() == Qt::ScrollBarAlwaysOff)
            continue;
        if (bar->isEnabled() && bar->maximum() > 0 && onView(area).size() == area->size())
            return true;
    }
    return false;
}

inline bool mustStandWhole(const QWidget *w)
{
    return qobject_cast<const QAbstractButton *>(w) || qobject_cast<const QLineEdit *>(w) ||
           qobject_cast<const QPlainTextEdit *>(w) || qobject_cast<const QTextEdit *>(w) ||
           qobject_cast<const QAbstractSpinBox *>(w) || qobject_cast<const QComboBox *>(w) ||
           qobject_cast<const StatusPill *>(w) || qobject_cast<const MoneyText *>(w);
}

// A widget a person presses or types into: a button, a field, or anything that shows the hand cursor
// (a tile that opens its page).
inline bool isControl(const QWidget *w)
{
    return qobject_cast<const QAbstractButton *>(w) || qobject_cast<const QLineEdit *>(w) ||
           qobject_cast<const QPlainTextEdit *>(w) || qobject_cast<const QTextEdit *>(w) ||
           qobject_cast<const QAbstractSpinBox *>(w) || qobject_cast<const QComboBox *>(w) ||
           (w->testAttribute(Qt::WA_SetCursor) && w->cursor().shape() == Qt::PointingHandCursor);
}

// Every button, field, badge and figure under `root` that is cut by the window's edge or by a parent and
// that no scroll area brings into view.
inline QStringList cutControls(QWidget *root)
{
    QStringList faults;
    if (!root || !root->isVisible())
        return faults;
    for (QWidget *w : visibleWidgets(root)) {
        if (!w->isVisible() || w->width() <= 1 || w->height() <= 1 || !mustStandWhole(w) || w->isWindow())
            continue;
        // A field's own inner widgets (a combo's line edit, a spin box's editor) stand with it.
        if (w->parentWidget() && (qobject_cast<QComboBox *>(w->parentWidget()) ||
                                  qobject_cast<QAbstractSpinBox *>(w->parentWidget())))
            continue;
        const QRect view = onView(w);
        if (view.isEmpty() && (scrollsIntoView(w, true) || scrollsIntoView(w, false)))
            continue;
        const bool sideways = view.width() < w->width() && !scrollsIntoView(w, false);
        const bool down = view.height() < w->height() && !scrollsIntoView(w, true);
        if (sideways || down)
            faults << QStringLiteral("cut at the window's edge or by its parent: %1 (%2 of %3×%4 on view)")
                          .arg(describeWidget(w), view.isEmpty() ? QStringLiteral("nothing")
                                                                 : QStringLiteral("%1×%2").arg(view.width()).arg(view.height()))
                          .arg(w->width())
                          .arg(w->height());
    }
    faults.removeDuplicates();
    return faults;
}

// Every text under `root` that runs past the right edge of its page or of the window, where no sideways
// scroll bar brings the rest into view: a title or a column's heading clipped mid-word.
inline QStringList pastTheRightEdge(QWidget *root)
{
    QStringList faults;
    if (!root || !root->isVisible())
        return faults;
    for (QWidget *w : visibleWidgets(root)) {
        if (!w->isVisible() || w->isWindow() || w->width() <= 1 || w->height() <= 1 ||
            !(qobject_cast<const TextLine *>(w) || qobject_cast<const QLabel *>(w)))
            continue;
        const QStringList shown = shownTextsOf(w);
        if (shown.isEmpty())
            continue;
        const QRect view = onView(w);
        const int left = w->mapTo(w->window(), QPoint(0, 0)).x();
        // A text set to the left fills only its own width: a wide label whose words stand on view is whole.
        const auto *label = qobject_cast<const QLabel *>(w);
        const auto *line = qobject_cast<const TextLine *>(w);
        const Qt::Alignment align = label ? label->alignment() : line->alignment();
        const int needed = align & (Qt::AlignRight | Qt::AlignHCenter) ? w->width()
                                                                        : std::min(w->width(), w->sizeHint().width());
        if (view.isEmpty() || view.left() > left || view.width() + 1 >= needed || scrollsIntoView(w, false))
            continue;
        faults << QStringLiteral("runs past the right edge of its page: \"%1\" (%2 of %3 px on view, %4)")
                      .arg(shown.value(0).left(60))
                      .arg(view.width())
                      .arg(w->width())
                      .arg(describeWidget(w));
    }
    faults.removeDuplicates();
    return faults;
}

// A figure may not give way: every amount of a text cut short with "…" (the audit's details) stands
// whole in what is shown.
inline QStringList cutFigures(QWidget *root)
{
    static const QRegularExpression amount(
        QString::fromUtf8(R"(\d{1,3}(?:[ \x{00A0}\x{202F}]\d{3})+(?:,\d{1,2})?|\d+,\d{2})"));
    QStringList faults;
    if (!root || !root->isVisible())
        return faults;
    // The clamped text carries no meta-object of its own: it is told apart by its type.
    for (QWidget *w : visibleWidgets(root)) {
        auto *text = dynamic_cast<ClampedText *>(w);
        if (!text || !text->isVisible() || !text->isCut())
            continue;
        const QString shown = text->shownText();
        for (auto it = amount.globalMatch(text->text()); it.hasNext();) {
            const QString figure = it.next().captured(0);
            if (!shown.contains(figure))
                faults << QStringLiteral("figure cut in \"%1\" (%2)").arg(text->text().left(90), describeWidget(text));
        }
    }
    faults.removeDuplicates();
    return faults;
}

// The line of a two-line cell that is cut short: a name alone wraps onto the second line and is cut only
// when two lines are too short for it.
inline QString cutOfTwoLine(const TwoLine *two, bool withSecondary)
{
    const QFont font = two->primaryStyle().font();
    const qreal room = two->width() + 0.5;
    if (textAdvance(font, two->primary()) > room) {
        bool whole = false;
        if (two->secondary().isEmpty()) {
            qsizetype cut = -1;
            for (qsizetype at = two->primary().indexOf(u' '); at > 0; at = two->primary().indexOf(u' ', at + 1)) {
                if (textAdvance(font, two->primary().left(at)) > room)
                    break;
                cut = at;
            }
            whole = cut > 0 && textAdvance(font, two->primary().mid(cut + 1).trimmed()) <= room;
        }
        if (!whole)
            return two->primary();
    }
    if (withSecondary && textAdvance(Tx::caption().withSize(12).font(), two->secondary()) > room)
        return two->secondary();
    return {};
}

// The texts of a table cell that are cut short with "…" at the width they have.
inline QStringList cutCellTexts(QWidget *cell)
{
    QStringList out;
    if (!cell)
        return out;
    QList<QWidget *> all = cell->findChildren<QWidget *>();
    all.prepend(cell);
    for (QWidget *w : all) {
        if (!w->isVisible())
            continue;
        if (auto *line = qobject_cast<TextLine *>(w); line && line->isCut())
            out << line->text();
        if (auto *two = qobject_cast<TwoLine *>(w)) {
            if (const QString cut = cutOfTwoLine(two, false); !cut.isEmpty())
                out << cut;
        }
    }
    return out;
}

// Free text gives way first: in a table with a column of free text (a note clamped to its lines, the
// whole text in its tooltip), no other column's text is cut while the free text still holds more than
// the width its title needs.
inline QStringList freeTextGivesWayFirst(QWidget *root)
{
    QStringList faults;
    if (!root || !root->isVisible())
        return faults;
    for (OrvTableBase *table : visibleOf<OrvTableBase>(root)) {
        if (!table->isVisible())
            continue;
        const std::vector<ColumnInfo> &columns = table->columnInfos();
        std::vector<bool> freeText(columns.size(), false);
        // The clamped text carries no meta-object of its own: it is told apart by its type.
        const auto holdsNote = [](QWidget *cell) {
            if (!cell)
                return false;
            QList<QWidget *> all = cell->findChildren<QWidget *>();
            all.prepend(cell);
            return std::any_of(all.begin(), all.end(), [](QWidget *w) { return dynamic_cast<ClampedText *>(w) != nullptr; });
        };
        for (int r = 0; r < table->rowCount(); ++r)
            for (int c = 0; c < int(columns.size()); ++c)
                if (table->builtRow(r) && holdsNote(table->cellWidget(r, c)))
                    freeText[std::size_t(c)] = true;
        const auto spans = OrvTableBase::spans(columns, table->header()->width());
        int room = 0;
        QString roomy;
        for (std::size_t c = 0; c < columns.size() && c < spans.size(); ++c)
            if (freeText[c] && spans[c].width > columns[c].minWidth + 1 && spans[c].width > room) {
                room = spans[c].width;
                roomy = columns[c].title;
            }
        if (room == 0)
            continue;
        for (int r = 0; r < table->rowCount(); ++r) {
            if (!table->builtRow(r))
                continue;
            for (int c = 0; c < int(columns.size()); ++c) {
                if (freeText[std::size_t(c)])
                    continue;
                for (const QString &text : cutCellTexts(table->cellWidget(r, c)))
                    faults << QStringLiteral("cut while the free text under \"%1\" holds %2 px: \"%3\" under \"%4\" (%5)")
                                  .arg(roomy)
                                  .arg(room)
                                  .arg(text, columns[std::size_t(c)].title, describeWidget(table));
            }
        }
    }
    faults.removeDuplicates();
    return faults;
}

// A figure stands clear: no other widget of the window lies over the part of an amount on view (a
// neighbour's text run into it, a unit drawn over by the next widget), wherever the two sit in the tree.
inline QStringList overlappedFigures(QWidget *root)
{
    QStringList faults;
    if (!root || !root->isVisible())
        return faults;
    QList<QWidget *> leaves;
    QList<QWidget *> figures;
    for (QWidget *w : visibleWidgets(root)) {
        if (!w->isVisible() || w->width() <= 1 || w->height() <= 1 || w->isWindow() ||
            w->testAttribute(Qt::WA_TransparentForMouseEvents))
            continue;
        if (qobject_cast<MoneyText *>(w))
            figures << w;
        const QList<QWidget *> kids = w->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly);
        if (std::none_of(kids.begin(), kids.end(), [](QWidget *k) { return k->isVisible(); }))
            leaves << w;
    }
    for (QWidget *figure : figures) {
        // Where the amount is drawn, within the part of its widget on view.
        const QRect drawn = qobject_cast<MoneyText *>(figure)->drawnRect();
        const QRect mine = onView(figure) & QRect(figure->mapTo(figure->window(), drawn.topLeft()), drawn.size());
        if (mine.isEmpty())
            continue;
        for (QWidget *other : leaves) {
            if (other == figure || other->window() != figure->window() || figure->isAncestorOf(other) ||
                other->isAncestorOf(figure))
                continue;
            if (const QRect both = mine & onView(other); both.width() > 1 && both.height() > 1)
                faults << QStringLiteral("a figure overlapped: %1 (%2) by %3 at (%4, %5) %6×%7")
                              .arg(qobject_cast<MoneyText *>(figure)->amountText(), describeWidget(figure),
                                   describeWidget(other))
                              .arg(both.x())
                              .arg(both.y())
                              .arg(both.width())
                              .arg(both.height());
        }
    }
    faults.removeDuplicates();
    return faults;
}

// A key figure scales down only when its card is narrower than the figure: a picture beside it on its
// line (a trend line, an icon) gives way first, so the figure and its currency word keep their size.
inline QStringList squeezedFigures(QWidget *root)
{
    QStringList faults;
    if (!root || !root->isVisible())
        return faults;
    const auto isText = [](const QWidget *w) {
        return qobject_cast<const TextLine *>(w) || qobject_cast<const QLabel *>(w) ||
               qobject_cast<const MoneyText *>(w) || qobject_cast<const StatusPill *>(w) ||
               qobject_cast<const PhaseTag *>(w) || qobject_cast<const TwoLine *>(w);
    };
    for (MoneyText *figure : visibleOf<MoneyText>(root)) {
        if (!figure->isVisible() || figure->args().overflow != Overflow::ScaleDown ||
            figure->width() + 1 >= figure->sizeHint().width() || !figure->parentWidget())
            continue;
        const QRect line = figure->geometry();
        for (QWidget *other : figure->parentWidget()->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly)) {
            if (other == figure || !other->isVisible() || other->isWindow() || isText(other) || isControl(other))
                continue;
            const QRect g = other->geometry();
            if (g.top() < line.bottom() && g.bottom() > line.top())
                faults << QStringLiteral("figure scaled to %1 of %2 px beside %3: %4 (%5)")
                              .arg(figure->width())
                              .arg(figure->sizeHint().width())
                              .arg(describeWidget(other), figure->amountText(), describeWidget(figure));
        }
    }
    faults.removeDuplicates();
    return faults;
}

// The window's rectangle on the screen.
inline QRect windowArea(const QWidget *window)
{
    return QRect(window->mapToGlobal(QPoint(0, 0)), window->size());
}

// Every open list (the kit's drop-downs, a combo box's pop-up) that runs past the window, or has an item
// cut short or out of reach.
inline QStringList openListFaults(QWidget *window)
{
    QStringList faults;
    const QRect area = windowArea(window);
    for (QWidget *top : QApplication::topLevelWidgets()) {
        if (!top->isVisible() || top == window)
            continue;
        if (auto *menu = qobject_cast<ChoiceMenu *>(top)) {
            const QRect card(menu->mapToGlobal(QPoint(0, 0)), menu->size());
            if (!area.contains(card.adjusted(6, 6, -6, -6)))
                faults << QStringLiteral("menu runs past the window");
            for (int i = 0; i < int(menu->items().size()); ++i) {
                const ChoiceItem &item = menu->items()[std::size_t(i)];
                if (item.divider)
                    continue;
                // A list that scrolls brings every item into view; one that does not shows them all.
                if (!menu->scrolls() && !menu->rect().contains(menu->itemRect(i)))
                    faults << QStringLiteral("menu item out of reach: ") + item.label;
                else if (menu->isCut(i))
                    faults << QStringLiteral("menu item cut: ") + item.label;
            }
            continue;
        }
        if (top->inherits("QComboBoxPrivateContainer")) {
            const QRect popup(top->mapToGlobal(QPoint(0, 0)), top->size());
            if (!area.contains(popup))
                faults << QStringLiteral("drop-down list runs past the window");
        }
    }
    return faults;
}

// The enabled controls of the window the toast stands over.
inline QStringList toastFaults(QWidget *window)
{
    QStringList faults;
    QWidget *toast = Toast::current();
    if (!toast || !toast->isVisible())
        return faults;
    const QRect over(toast->mapToGlobal(QPoint(0, 0)), toast->size());
    QList<QWidget *> tops{window};
    for (QWidget *top : QApplication::topLevelWidgets())
        if (top != window && top->isVisible() && qobject_cast<QDialog *>(top))
            tops << top;
    for (QWidget *top : tops)
        for (QWidget *w : visibleWidgets(top)) {
            if (!w->isVisible() || toast->isAncestorOf(w))
                continue;
            // A control, a figure, a status, or anything of the top bar (the branch, the online state).
            bool inTopBar = false;
            for (const QWidget *p = w; p && !inTopBar; p = p->parentWidget())
                inTopBar = p->objectName() == u"top-bar";
            const bool read = qobject_cast<MoneyText *>(w) || qobject_cast<StatusPill *>(w);
            if (!(isControl(w) && w->isEnabled()) && !read && !(inTopBar && w->findChildren<QWidget *>().isEmpty()))
                continue;
            const QRect view = onView(w);
            if (view.isEmpty())
                continue;
            const QRect global(w->window()->mapToGlobal(view.topLeft()), view.size());
            if (global.intersects(over))
                faults << QStringLiteral("toast over a control, a figure or the top bar: ") + describeWidget(w);
        }
    // A meeting's card is read as a whole: the toast stands over none of it.
    for (MeetingBannerCard *card : window->findChildren<MeetingBannerCard *>())
        if (card->isVisible() && QRect(card->mapToGlobal(QPoint(0, 0)), card->size()).intersects(over))
            faults << QStringLiteral("toast over a meeting's card");
    faults.removeDuplicates();
    return faults;
}

// Every widget of the page a meeting's card stands over: a card covers nothing the page shows (a text,
// a figure, a chart, a row, a control), not only what is pressed.
inline QStringList underTheCards(QWidget *window)
{
    QStringList faults;
    QList<QRect> cards;
    for (MeetingBannerCard *card : visibleOf<MeetingBannerCard>(window))
        if (card->isVisible())
            cards << QRect(card->mapTo(window, QPoint(0, 0)), card->size());
    if (cards.isEmpty())
        return faults;
    for (QWidget *w : visibleWidgets(window)) {
        if (!w->isVisible() || w->isWindow() || w->width() <= 1 || w->height() <= 1 ||
            qobject_cast<MeetingBannerStack *>(w))
            continue;
        bool onACard = false;
        for (QWidget *p = w; p && !onACard; p = p->parentWidget())
            onACard = qobject_cast<MeetingBannerCard *>(p) != nullptr;
        if (onACard)
            continue;
        // The strip a page gives up is the card's: the card fills it, less the page's side margins and
        // the gaps above and below it; room of it standing empty is rows the page lost for nothing.
        if (auto *room = qobject_cast<RoomBelow *>(w)) {
            QRect strip(room->mapTo(window, QPoint(0, 0)), room->size());
            // The wide rail opened over the pages of a narrow window covers the strip's left part: that
            // part is the rail's, not room the card leaves empty.
            if (const auto *rail = window->findChild<QWidget *>(QStringLiteral("nav-rail")); rail && rail->isVisible()) {
                const QRect over(rail->mapTo(window, QPoint(0, 0)), rail->size());
                if (over.intersects(strip) && over.left() <= strip.left())
                    strip.setLeft(over.right() + 1);
            }
            QRect filled;
            for (const QRect &card : cards)
                if (card.intersects(strip))
                    filled |= card & strip;
            if (filled.width() + 2 * 40 < strip.width() || filled.height() + 2 * 12 < strip.height())
                faults << QStringLiteral("the strip under the page stands empty beside the meeting's card "
                                         "(%1×%2 of %3×%4 px)")
                              .arg(filled.width()).arg(filled.height()).arg(strip.width()).arg(strip.height());
            continue;
        }
        // What paints nothing of its own (a bare container) is not covered.
        const QList<QWidget *> kids = w->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly);
        if (std::any_of(kids.begin(), kids.end(), [](QWidget *k) { return k->isVisible(); }) ||
            w->metaObject() == &QWidget::staticMetaObject || qobject_cast<QScrollBar *>(w))
            continue;
        const QRect view = onView(w);
        for (const QRect &card : cards)
            if (const QRect both = view & card; both.width() > 2 && both.height() > 2) {
                faults << QStringLiteral("a meeting's card over %1").arg(describeWidget(w));
                break;
            }
    }
    faults.removeDuplicates();
    return faults;
}

// Every text on view cut without "…", or cut with it but without its whole text in a tooltip; every
// status and figure narrower than itself.
inline QStringList cutTexts(QWidget *root)
{
    QStringList faults;
    QList<QWidget *> all = visibleWidgets(root);
    all.prepend(root);
    for (QWidget *w : all) {
        if (!w->isVisible() || w->width() <= 1 || onView(w).isEmpty())
            continue;
        QString fault;
        if (auto *line = qobject_cast<TextLine *>(w); line && line->isCut()) {
            if (line->overflow() == Overflow::Fade)
                fault = QStringLiteral("text cut without an ellipsis");
            else if (line->overflow() == Overflow::Elide && line->toolTip().isEmpty())
                fault = QStringLiteral("text cut with no tooltip");
        } else if (auto *label = qobject_cast<QLabel *>(w); label && !label->wordWrap() &&
                                                            label->textFormat() != Qt::RichText &&
                                                            !label->text().contains(u'\n') && !label->text().isEmpty()) {
            if (label->fontMetrics().horizontalAdvance(label->text()) > label->contentsRect().width() + 1)
                fault = QStringLiteral("text cut without an ellipsis");
        } else if (auto *button = qobject_cast<Btn *>(w); button && button->width() + 1 < button->sizeHint().width() &&
                                                           button->toolTip().isEmpty()) {
            fault = QStringLiteral("button's text cut with no tooltip");
        } else if (auto *pill = qobject_cast<StatusPill *>(w); pill && pill->width() + 1 < pill->sizeHint().width()) {
            fault = QStringLiteral("a status cut");
        } else if (auto *figure = qobject_cast<MoneyText *>(w); figure && figure->args().overflow != Overflow::ScaleDown &&
                                                               figure->width() + 1 < figure->sizeHint().width()) {
            fault = QStringLiteral("a figure cut");
        }
        if (!fault.isEmpty()) {
            const QStringList shown = shownTextsOf(w);
            faults << QStringLiteral("%1: \"%2\" (%3)").arg(fault, shown.value(0).left(60), describeWidget(w));
        }
    }
    faults.removeDuplicates();
    return faults;
}

// Whether `w` or a parent of it up to its table's cell holds free text: a comment, a purpose.
inline bool inFreeText(const QWidget *w)
{
    for (const QWidget *p = w; p && !p->isWindow(); p = p->parentWidget()) {
        if (isFreeText(p) || dynamic_cast<const ClampedText *>(p))
            return true;
        if (qobject_cast<const OrvTableBase *>(p))
            break;
    }
    return false;
}

// The width the row of `w` leaves empty beside it: the stretches of its line, and the room its parent
// gives it that it does not fill. A text cut while its row has this room could have stood whole.
inline int roomBeside(const QWidget *w)
{
    int room = 0;
    for (const QWidget *child = w; child && child->parentWidget() && !child->isWindow(); child = child->parentWidget()) {
        auto *box = qobject_cast<QBoxLayout *>(child->parentWidget()->layout());
        if (!box || (box->direction() != QBoxLayout::LeftToRight && box->direction() != QBoxLayout::RightToLeft))
            continue;
        if (box->indexOf(const_cast<QWidget *>(child)) < 0)
            continue;
        for (int i = 0; i < box->count(); ++i)
            if (QSpacerItem *spacer = box->itemAt(i)->spacerItem())
                room += std::max(0, spacer->geometry().width() - box->spacing());
        return room;
    }
    return room;
}

// A text shortened by hand: it ends in "…" and its tooltip holds a longer text that begins as it does.
inline bool shortenedByHand(const QString &text, const QString &tooltip)
{
    const qsizetype dots = text.lastIndexOf(QChar(0x2026));
    if (dots <= 0 || tooltip.size() <= text.size())
        return false;
    return tooltip.startsWith(text.left(dots).trimmed());
}

// A name, an amount, a date or a title is shown whole: every text on view cut with "…" (by the kit or by
// hand) is a fault unless it is free text; free text is a fault too when its row has the room it
// lacks.
inline QStringList elidedTexts(QWidget *root)
{
    QStringList faults;
    if (!root || !root->isVisible())
        return faults;
    QList<QWidget *> all = visibleWidgets(root);
    all.prepend(root);
    for (QWidget *w : all) {
        if (!w->isVisible() || w->width() <= 1 || onView(w).isEmpty())
            continue;
        QString text;
        int missing = 0;
        if (auto *line = qobject_cast<TextLine *>(w); line && line->overflow() == Overflow::Elide) {
            if (line->isCut()) {
                text = line->text();
                missing = line->sizeHint().width() - line->width();
            } else if (shortenedByHand(line->text(), line->toolTip())) {
                text = line->toolTip();
            }
        } else if (auto *label = qobject_cast<QLabel *>(w); label && shortenedByHand(label->text(), label->toolTip())) {
            text = label->toolTip();
        } else if (auto *two = qobject_cast<TwoLine *>(w)) {
            // The second, muted line holds the row's note (a purpose, a comment, what an order is): free
            // text, unless it is marked as a fact (a date, a version, a name). The first names the row.
            text = cutOfTwoLine(two, hasWholeSecondLine(two));
        } else if (auto *clamped = dynamic_cast<ClampedText *>(w); clamped && clamped->isCut()) {
            text = clamped->text();
            // The facts free text carries (an audit entry's amount, the name and the day it gives) are
            // read as names: each stands whole in what is shown, whatever of the text around it gives way.
            const QString shown = QString(clamped->shownText()).replace(u'\n', u' ').simplified();
            for (const QString &part : wholePartsOf(clamped))
                if (!shown.contains(part.simplified()))
                    faults << QStringLiteral("a name, amount, date or title cut with \"…\": \"%1\" in \"%2\" (%3)")
                                  .arg(part.left(60), text.left(60), describeWidget(w));
        }
        if (text.isEmpty())
            continue;
        if (!inFreeText(w))
            faults << QStringLiteral("a name, amount, date or title cut with \"…\": \"%1\" (%2)")
                          .arg(text.left(60), describeWidget(w));
        else if (const int room = roomBeside(w); missing > 0 && room >= missing)
            faults << QStringLiteral("free text cut while its row has %1 px free: \"%2\" (%3)")
                          .arg(room)
                          .arg(text.left(60), describeWidget(w));
    }
    faults.removeDuplicates();
    return faults;
}

// The lowest edge of what `page` shows, in window pixels: the bottom of its lowest visible leaf.
inline int lowestShown(const QWidget *page)
{
    int lowest = page->mapTo(page->window(), QPoint(0, 0)).y();
    for (const QWidget *w : visibleWidgets(page)) {
        if (!w->isVisible() || w->isWindow() || w->width() <= 1 || w->height() <= 1)
            continue;
        const QList<QWidget *> kids = w->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly);
        if (std::any_of(kids.begin(), kids.end(), [](const QWidget *k) { return k->isVisible() && !k->isWindow(); }) ||
            w->metaObject() == &QWidget::staticMetaObject)
            continue;
        if (const QRect view = onView(w); !view.isEmpty())
            lowest = std::max(lowest, view.bottom() + 1);
    }
    return lowest;
}

// A page's main list takes the page's free height: a list that scrolls inside its own box (its rows, or a
// scroll area around it) while the page it stands on leaves a row's height or more empty below it.
inline QStringList boxedLists(QWidget *root)
{
    QStringList faults;
    if (!root || !root->isVisible())
        return faults;
    for (OrvTableBase *table : visibleOf<OrvTableBase>(root)) {
        if (!table->isVisible() || onView(table).isEmpty() || table->placeholder())
            continue;
        // The box the rows scroll in: the table's own body, or a scroll area of the page around it.
        QWidget *box = nullptr;
        int hidden = 0;
        if (!table->isShrinkWrap() && table->scrollBar()->isVisible() && table->scrollBar()->maximum() > 0) {
            box = table;
            hidden = table->scrollBar()->maximum();
        }
        for (QWidget *p = table->parentWidget(); p && !p->isWindow() && !box; p = p->parentWidget())
            if (auto *area = qobject_cast<QAbstractScrollArea *>(p); area && area->verticalScrollBar()->maximum() > 0) {
                box = area;
                hidden = area->verticalScrollBar()->maximum();
            }
        if (!box)
            continue;
        // The page it stands on leaves room empty at its foot: the parents of the box up to the page's own
        // scroll area, each measured from its lowest shown widget to the bottom of its view.
        int free = 0;
        for (QWidget *p = box->parentWidget(); p; p = p->parentWidget()) {
            if (qobject_cast<QAbstractScrollArea *>(p))
                break;
            const QRect view = onView(p);
            if (!view.isEmpty())
                free = std::max(free, view.bottom() + 1 - lowestShown(p));
            // Room a layout spreads over its gaps rather than giving it to the box.
            if (auto *column = qobject_cast<QBoxLayout *>(p->layout()); column && !view.isEmpty() &&
                                                                       column->direction() == QBoxLayout::TopToBottom &&
                                                                       column->indexOf(box) >= 0)
                free = std::max(free, std::min(view.height(), p->height()) - column->sizeHint().height() -
                                          std::max(0, box->height() - box->sizeHint().height()));
            if (p->isWindow() || (p->parentWidget() && qobject_cast<QAbstractScrollArea *>(p->parentWidget())))
                break;
        }
        if (free >= table->rowHeight())
            faults << QStringLiteral("a list boxed: %1 px of its rows scroll inside a box while %2 px stand free below (%3)")
                          .arg(hidden)
                          .arg(free)
                          .arg(describeWidget(table));
    }
    faults.removeDuplicates();
    return faults;
}

// A select list with fewer than twelve items opens whole: no scroll arrow, no scroll bar.
inline QStringList scrollingShortLists(QWidget *window)
{
    QStringList faults;
    for (QWidget *top : QApplication::topLevelWidgets()) {
        if (!top->isVisible() || top == window)
            continue;
        if (auto *menu = qobject_cast<ChoiceMenu *>(top)) {
            const auto items = std::count_if(menu->items().begin(), menu->items().end(),
                                             [](const ChoiceItem &i) { return !i.divider; });
            if (menu->scrolls() && items < 12)
                faults << QStringLiteral("a list of %1 items opens with a scroll arrow (%2)").arg(items).arg(describeWidget(menu));
        }
    }
    for (QComboBox *combo : window->findChildren<QComboBox *>()) {
        QAbstractItemView *view = combo->view();
        if (!view || !view->window()->isVisible() || view->window() == window)
            continue;
        const QList<QWidget *> parts = view->window()->findChildren<QWidget *>();
        const bool arrow = std::any_of(parts.begin(), parts.end(), [](const QWidget *p) {
            return p->isVisible() && p->inherits("QComboBoxPrivateScroller");
        });
        if (combo->count() < 12 && (arrow || view->verticalScrollBar()->maximum() > 0))
            faults << QStringLiteral("a list of %1 items opens with a scroll bar (%2)").arg(combo->count()).arg(describeWidget(combo));
    }
    return faults;
}

// Every table whose columns do not all fit its width, or that runs past what is on view, where no scroll
// bar brings the rest into view.
inline QStringList tablesOutOfView(QWidget *root)
{
    QStringList faults;
    for (OrvTableBase *table : visibleOf<OrvTableBase>(root)) {
        if (!table->isVisible() || onView(table).isEmpty() || scrollsIntoView(table, false))
            continue;
        int needed = 2 * OrvTableBase::kRowInset;
        // A fixed amount column gives back down to its widest figure; every other column holds its width.
        for (const ColumnInfo &c : table->columnInfos())
            needed += c.width && c.numeric() && c.minWidth > 0 ? c.minWidth : std::max(c.width.value_or(0), c.minWidth);
        if (needed > table->width() + 1 || onView(table).width() + 1 < table->width())
            faults << QStringLiteral("a table's columns out of view with no scroll bar: %1 px of columns, %2 on view (%3)")
                          .arg(needed)
                          .arg(onView(table).width())
                          .arg(describeWidget(table));
    }
    return faults;
}

// A combo box's open list shows as many items as it may (all, or its most), unless the window has no
// room for them on either side of the field.
inline QStringList shortLists(QWidget *window)
{
    QStringList faults;
    const QRect area = windowArea(window);
    for (QComboBox *combo : window->findChildren<QComboBox *>()) {
        QAbstractItemView *view = combo->view();
        if (!view || !view->window()->isVisible() || view->window() == window)
            continue;
        const int wanted = std::min(combo->count(), combo->maxVisibleItems());
        int rows = 0;
        int shown = 0;
        for (int i = 0; i < wanted; ++i) {
            const QRect item = view->visualRect(combo->model()->index(i, combo->modelColumn(), combo->rootModelIndex()));
            rows += item.height();
            shown += item.top() >= 0 && item.bottom() < view->viewport()->height() ? 1 : 0;
        }
        const int frame = std::max(0, view->window()->height() - view->viewport()->height());
        const QRect field(combo->mapToGlobal(QPoint(0, 0)), combo->size());
        const int room = std::max(area.bottom() - field.bottom(), field.top() - area.top());
        if (shown < wanted && rows + frame <= room)
            faults << QStringLiteral("an open list shows %1 of %2 items with room for all (%3)")
                          .arg(shown)
                          .arg(wanted)
                          .arg(describeWidget(combo));
    }
    return faults;
}

// Qt's own controls on a dialog (the save dialog's Save and Cancel, its list of file types): a button
// whose label is wider than the room its frame leaves, a drop-down whose chosen item is wider than its
// field. Qt draws either cut short, with no tooltip to read the rest.
inline QStringList cutQtControls(QWidget *root)
{
    QStringList faults;
    if (!root || !root->isVisible())
        return faults;
    for (QWidget *w : root->findChildren<QWidget *>()) {
        if (!w->isVisible() || w->width() <= 1 || onView(w).isEmpty())
            continue;
        if (auto *button = qobject_cast<QPushButton *>(w); button && !button->text().isEmpty()) {
            QStyleOptionButton option;
            option.initFrom(button);
            option.text = button->text();
            option.icon = button->icon();
            option.iconSize = button->iconSize();
            const QRect inside = button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button);
            int needed = button->fontMetrics().horizontalAdvance(QString(button->text()).remove(u'&'));
            if (!button->icon().isNull())
                needed += button->iconSize().width() + 4;
            if (needed > inside.width() + 1)
                faults << QStringLiteral("a button's label cut: \"%1\" needs %2 px, has %3 (%4)")
                              .arg(button->text())
                              .arg(needed)
                              .arg(inside.width())
                              .arg(describeWidget(button));
        } else if (auto *combo = qobject_cast<QComboBox *>(w); combo && !combo->isEditable()) {
            QStyleOptionComboBox option;
            option.initFrom(combo);
            option.currentText = combo->currentText();
            const QRect field = combo->style()->subControlRect(QStyle::CC_ComboBox, &option,
                                                               QStyle::SC_ComboBoxEditField, combo);
            const int needed = combo->fontMetrics().horizontalAdvance(combo->currentText());
            if (needed > field.width() + 1)
                faults << QStringLiteral("a drop-down's choice cut: \"%1\" needs %2 px, has %3 (%4)")
                              .arg(combo->currentText())
                              .arg(needed)
                              .arg(field.width())
                              .arg(describeWidget(combo));
        }
    }
    faults.removeDuplicates();
    return faults;
}

// Names still cut with "…" on screens not mended yet, each by the widget path the fault names: the walks
// print them as still open rather than fail on them, so a cut anywhere else fails. Keep it short and
// shrinking.
inline const QStringList &notYetWhole()
{
    static const QStringList list{};
    return list;
}

// `faults` less the known cuts of notYetWhole(), which are printed once each as still open.
inline QStringList withoutKnownCuts(const QStringList &faults)
{
    static QSet<QString> told;
    QStringList out;
    for (const QString &f : faults) {
        const bool known = f.startsWith(QStringLiteral("a name, amount, date or title cut")) &&
                           std::any_of(notYetWhole().begin(), notYetWhole().end(),
                                       [&f](const QString &k) { return f.contains(k); });
        if (!known) {
            out << f;
        } else if (!told.contains(f)) {
            told.insert(f);
            qInfo("still cut, to mend: %s", qPrintable(f));
        }
    }
    return out;
}

// Everything covered or cut on the window now shown and on its open dialogs, menus and lists, one
// readable line each.
inline QStringList coveredOrCut(QWidget *window)
{
    QStringList faults = underTheCards(window) + toastFaults(window) + cutTexts(window) + tablesOutOfView(window) +
                         cutControls(window) + cutFigures(window) + openListFaults(window) + shortLists(window) +
                         elidedTexts(window) + boxedLists(window) + scrollingShortLists(window) +
                         pastTheRightEdge(window);
    for (QWidget *top : QApplication::topLevelWidgets())
        if (top != window && top->isVisible() && qobject_cast<QDialog *>(top))
            faults += cutControls(top) + cutTexts(top) + tablesOutOfView(top) + shortLists(top) + elidedTexts(top) +
                      boxedLists(top) + cutQtControls(top);
    faults.removeDuplicates();
    return faults;
}


// An amount written as text ("1 234 567,50", "−15 000 soʻm"), or none when the text is no amount.
inline std::optional<Money> textAmount(const QString &text)
{
    static const QRegularExpression amount(
        QRegularExpression::anchoredPattern(QString::fromUtf8(
            R"(([-\x{2212}]?)(\d{1,3}(?:[ \x{00A0}\x{202F}]\d{3})+|\d+)(?:,(\d{1,2}))?(?:\s*\p{L}+)?)")),
        QRegularExpression::UseUnicodePropertiesOption);
    const QRegularExpressionMatch m = amount.match(text.trimmed());
    if (!m.hasMatch())
        return std::nullopt;
    QString digits = m.captured(2);
    digits.remove(QRegularExpression(QString::fromUtf8("[ \\x{00A0}\\x{202F}]")));
    if (!m.captured(3).isEmpty())
        digits += u'.' + m.captured(3);
    std::optional<Money> value = Money::tryParse(digits);
    if (value && !m.captured(1).isEmpty())
        value = -*value;
    return value;
}

// The amount a table's cell shows: its first figure, or the first text of it when that is an amount;
// none for an empty cell or a dash (it adds nothing).
inline std::optional<Money> cellFigure(const QWidget *cell)
{
    if (!cell)
        return std::nullopt;
    if (auto *figure = qobject_cast<const MoneyText *>(cell))
        return figure->money();
    // A flow's amount is written without its sign, the sign stands before it: "− 500 000" is money out.
    const TextLine *sign = cell->findChild<const TextLine *>(QStringLiteral("flow-sign"));
    const bool out = sign && sign->isVisibleTo(cell) && sign->text().trimmed() == QString(QChar(0x2212));
    for (const MoneyText *figure : cell->findChildren<const MoneyText *>())
        if (figure->money())
            return out ? -*figure->money() : figure->money();
    QList<const QWidget *> all;
    all << cell;
    for (const QWidget *w : cell->findChildren<const QWidget *>())
        all << w;
    for (const QWidget *w : all) {
        QString text;
        if (auto *label = qobject_cast<const QLabel *>(w))
            text = label->text();
        else if (auto *line = qobject_cast<const TextLine *>(w))
            text = line->text();
        else if (auto *two = qobject_cast<const TwoLine *>(w))
            text = two->primary();
        if (!text.trimmed().isEmpty())
            return textAmount(text);
    }
    return std::nullopt;
}

// Whether a column is the money list's money out: its flows are read the other way round, a "−" there
// is an amount gone out (what its total adds up) and a "+" an outflow undone.
inline bool moneyOutColumn(const ColumnInfo &column)
{
    return column.title == L10n::t("money.col.out");
}

// Every table that does not foot: a figure of its totals row that is not the sum of its column. The
// page's own totals are held against the rows on view; the totals of all pages only where the page
// holds every row (a table that shows fewer rows than its totals count shows its page's own totals
// beside them). A running balance's closing (the column's last figure, or its first in a list of
// the newest first) stands in the totals row for what the book holds, not a sum; a column is a
// running balance only when each of its rows is the one before it moved by a flow of its own row
// (one of the row's other figures, or the difference of two of them). A column of money
// flows adds them with the signs they show, and the money-out column counts what went out. The rows
// are built one by one, scrolling the table, which is then put back where it stood.
inline QStringList unfootedTables(QWidget *root)
{
    QStringList faults;
    if (!root || !root->isVisible())
        return faults;
    for (OrvTableBase *table : visibleOf<OrvTableBase>(root)) {
        if (!table->isVisible() || !table->showsTotals() || table->rowCount() == 0)
            continue;
        QWidget *pageRow = table->totalsRow(false);
        QWidget *grandRow = table->totalsRow(true);
        const bool onePage = !pageRow || !pageRow->isVisible();
        QWidget *totals = onePage ? grandRow : pageRow;
        if (!totals || !totals->isVisible())
            continue;
        const std::vector<ColumnInfo> &columns = table->columnInfos();
        const std::vector<ColumnSpan> spans = OrvTableBase::spans(columns, totals->width());
        // The totals row's figures, each under the column it stands in.
        std::map<int, Money> total;
        for (QWidget *cell : totals->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly)) {
            const std::optional<Money> figure = cellFigure(cell);
            if (!figure || !cell->isVisible())
                continue;
            const int middle = cell->geometry().center().x();
            for (int c = 0; c < int(spans.size()); ++c)
                if (middle >= spans[std::size_t(c)].x && middle < spans[std::size_t(c)].x + spans[std::size_t(c)].width)
                    total.emplace(c, *figure);
        }
        if (total.empty())
            continue;
        const int scrolled = table->scrollBar() ? table->scrollBar()->value() : 0;
        std::map<int, Money> sum;
        std::map<int, std::optional<Money>> first, last;
        // Every row's figures, column by column, to tell a running balance from a column of amounts.
        std::vector<std::map<int, Money>> figures;
        bool unread = false;
        for (int r = 0; r < table->rowCount(); ++r) {
            if (!table->builtRow(r))
                table->scrollToRow(r);
            if (!table->builtRow(r)) {
                unread = true;
                break;
            }
            std::map<int, Money> &row = figures.emplace_back();
            for (int c = 0; c < int(columns.size()); ++c)
                if (const std::optional<Money> cell = cellFigure(table->cellWidget(r, c)))
                    row.emplace(c, *cell);
            for (const auto &[c, figure] : total) {
                QWidget *shown = table->cellWidget(r, c);
                std::optional<Money> cell = cellFigure(shown);
                if (cell && shown && shown->findChild<const TextLine *>(QStringLiteral("flow-sign")) &&
                    moneyOutColumn(columns[std::size_t(c)]))
                    cell = -*cell;
                sum[c] += cell.value_or(Money());
                if (r == 0)
                    first[c] = cell;
                last[c] = cell;
            }
        }
        // Whether column `c` runs as a balance: from each row to the next it moves by a flow of the row
        // that moved it (the later row when the oldest stand first, the earlier when the newest do).
        const auto runningBalance = [&figures](int c) {
            const auto movedBy = [&figures, c](std::size_t r, const Money &step) {
                std::vector<Money> flows;
                for (const auto &[other, figure] : figures[r])
                    if (other != c)
                        flows.push_back(figure);
                for (std::size_t i = 0; i < flows.size(); ++i) {
                    if (step == flows[i] || step == -flows[i])
                        return true;
                    for (std::size_t j = 0; j < flows.size(); ++j)
                        if (i != j && step == flows[i] - flows[j])
                            return true;
                }
                return false;
            };
            bool oldestFirst = figures.size() > 1;
            bool newestFirst = figures.size() > 1;
            for (std::size_t r = 1; r < figures.size(); ++r) {
                const auto before = figures[r - 1].find(c);
                const auto after = figures[r].find(c);
                if (before == figures[r - 1].end() || after == figures[r].end())
                    return false;
                const Money step = after->second - before->second;
                oldestFirst = oldestFirst && movedBy(r, step);
                newestFirst = newestFirst && movedBy(r - 1, step);
            }
            return oldestFirst || newestFirst;
        };
        if (table->scrollBar())
            table->scrollBar()->setValue(scrolled);
        if (unread) {
            faults << QStringLiteral("a table's rows cannot be read to foot it (%1)").arg(describeWidget(table));
            continue;
        }
        for (const auto &[c, figure] : total) {
            if (figure == sum[c])
                continue;
            const bool closing = onePage && (first[c] == figure || last[c] == figure) && runningBalance(c);
            if (!closing)
                faults << QStringLiteral("a total that is not the sum of its rows: \"%1\" reads %2, its %3 rows add up to %4 (%5)")
                              .arg(columns[std::size_t(c)].title, figure.toDecimalString())
                              .arg(table->rowCount())
                              .arg(sum[c].toDecimalString(), describeWidget(table));
        }
    }
    faults.removeDuplicates();
    return faults;
}

} // namespace orv::test::walk
