/*
 * Lists firms as cards with their bank money for a period that the user sets by preset or by date.
 * The two ends of the period, the last list of firms and the loading and error flags are the whole
 * state; rebuild() throws the column away and draws it again from them. A change of period is
 * stored, drawn and then requested through reload(), whose answer updates the state and draws once
 * more. While both ends are unset the view follows the default range, and a new day requests it
 * again.
 */
#include "screens/bank/bank_firms_view.h"

#include "api/json_rules.h"
#include "api/orv_api.h"
#include "l10n/l10n.h"
#include "money/firm_day_watch.h"
#include "money/format.h"
#include "platform/spawn.h"
#include "screens/bank/bank_rules.h"
#include "theme/glyphs.h"
#include "theme/metrics.h"
#include "theme/palette.h"
#include "theme/text_style.h"
#include "widgets/btn.h"
#include "widgets/fields/date_field.h"
#include "widgets/kit_env.h"
#include "widgets/layout_kit.h"
#include "widgets/panel.h"
#include "widgets/plain_label.h"
#include "widgets/spinner.h"
#include "widgets/stat_tile.h"
#include "widgets/text_line.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

namespace orv {

namespace {

// Reads the language on every call, so texts already on screen keep their language until the next
// rebuild().
QString firmsT(const char *key)
{
    return firmsText(QString::fromLatin1(key), L10n::lang());
}

// Accepts a string as it stands and a number through firmCountText, since a field such as firm_id
// may come as either. Null, a boolean, an array or an object gives an empty string, and the caller
// decides what to show for it.
QString firmsTextOf(const Json &firm, const char *key)
{
    const Json &v = jr::at(firm, key);
    if (v.is_string())
        return QString::fromStdString(v.get<std::string>());
    if (v.is_number())
        return firmCountText(v);
    return {};
}

// Judges by the same formatted count that the card prints, so the button and the text beside it
// agree. Only the exact text "0" means that nothing is open.
bool firmsHasOpenLines(const Json &firm)
{
    const QString n = firmCountText(jr::at(firm, "in_open_lines"));
    return n != u"0";
}

} // namespace

BankFirmsView::BankFirmsView(OrvApi *api, const KitEnv &env, std::function<void()> onOpen, QWidget *parent)
    : QWidget(parent)
    , m_api(api)
    , m_env(env)
    , m_onOpen(std::move(onOpen))
{
    setObjectName(QStringLiteral("bank-firms"));
    auto *outer = lay::column(this);
    auto *scroll = lay::scrollArea();
    auto *body = new QWidget;
    m_column = lay::column(body, Space::kL);
    scroll->setWidget(body);
    outer->addWidget(scroll);
    // Draws the bar with its buttons at once; the first request follows on the next turn of the
    // event loop.
    rebuild();
    QPointer<BankFirmsView> self(this);
    QTimer::singleShot(0, this, [self] {
        if (self)
            self->reload();
    });
    // Left open over the firm's midnight: the default range (this month to today) is read for the new
    // day, and the pickers reach it; a range the user chose stays.
    FirmDayWatch::follow(this, [this](const QDate &) {
        if (!m_from && !m_to)
            reload();
        else
            rebuild();
    });
}

BankFirmsView::~BankFirmsView() = default;

void BankFirmsView::reload()
{
    // Without an API object or a non-empty token nothing is requested. This check comes before the
    // flags change, so the spinner cannot be left on with no request to end it.
    const std::optional<QString> token = m_api ? m_api->token() : std::nullopt;
    if (!token || token->isEmpty())
        return;
    m_loading = true;
    // Clearing the error while m_firms stays means that the earlier cards remain visible beside
    // the spinner until the answer comes.
    m_error = false;
    rebuild();
    // Not an AsyncView: a failed reload shows its error over the last good list (bank-firms-error),
    // which an AsyncView would replace by its error state.
    spawn(m_loads.run([api = m_api, from = m_from, to = m_to] { return api->bankFirmSummary(from, to); },
                      [this](Json data) {
                          m_loading = false;
                          // An object without a firms array is a valid empty answer and leads to
                          // the "none" text. An answer that is no object at all counts as an error
                          // and, unlike a thrown failure, also empties the list.
                          if (data.is_object()) {
                              const Json &firms = jr::at(data, "firms");
                              m_firms = firms.is_array() ? firms : Json::array();
                              m_error = false;
                          } else {
                              m_firms = Json::array();
                              m_error = true;
                          }
                          rebuild();
                      },
                      [this](const std::exception_ptr &) {
                          m_loading = false;
                          m_error = true; // the firms of the last good answer stay
                          rebuild();
                      }),
          "load the bank summary by firm");
}

// A code for which firmsPreset has no range is ignored: period, list and any running request stay
// as they are.
void BankFirmsView::preset(const QString &code)
{
    const auto range = firmsPreset(code, m_env.todayDate());
    if (!range)
        return;
    m_from = range->first;
    m_to = range->second;
    rebuild();
    reload();
}

void BankFirmsView::setFrom(const QDate &day)
{
    m_from = day;
    // Drawn here as well as in reload(), because reload() returns early without a token and the
    // button would then keep the old date. Setting either end also takes the view off the default
    // range, so a new day no longer reloads it.
    rebuild();
    reload();
}

void BankFirmsView::setTo(const QDate &day)
{
    m_to = day;
    rebuild();
    reload();
}

// Opens the calendar for one end of the period, 4 px below its button. The latest day offered is
// today; the chosen day goes through setFrom() or setTo(), which redraw and reload.
void BankFirmsView::pick(bool start)
{
    const QDate today = m_env.todayDate();
    const std::optional<QDate> &current = start ? m_from : m_to;
    // Looked up by name on each call because rebuild() replaces the buttons, so a stored pointer
    // would soon dangle. If none is found, the view itself serves as the anchor.
    QWidget *anchor = findChild<QWidget *>(start ? QStringLiteral("bank-firms-from") : QStringLiteral("bank-firms-to"));
    QPointer<BankFirmsView> self(this);
    auto *popup = new DatePopup(
        current.value_or(today), DateField::defaultFirst(), today,
        [self, start](const QDate &day) {
            if (!self)
                return;
            if (start)
                self->setFrom(day);
            else
                self->setTo(day);
        },
        anchor ? anchor : this);
    popup->adjustSize();
    const QWidget *at = anchor ? anchor : this;
    popup->move(at->mapToGlobal(QPoint(0, at->height() + 4)));
    popup->show();
}

void BankFirmsView::rebuild()
{
    // Often runs inside a click on one of these very buttons, for example preset() from "month".
    // Deleting the widget directly would destroy the button during its own signal, so it is left
    // to the event loop; the layout item can go at once.
    while (QLayoutItem *item = m_column->takeAt(0)) {
        if (QWidget *w = item->widget())
            w->deleteLater();
        delete item;
    }
    const QDate today = m_env.todayDate();

    auto *bar = new QWidget;
    auto *row = lay::row(bar, Space::kM);
    auto *hint = new PlainLabel(firmsT("hint"), Tx::bodyMuted());
    hint->setWordWrap(true);
    row->addWidget(hint, 1);
    for (const char *code : {"today", "month", "year"}) {
        const QString c = QString::fromLatin1(code);
        row->addWidget(Btn::secondary(firmsT(code), {.dense = true,
                                                     .key = QStringLiteral("bank-firms-") + c,
                                                     .onPressed = [this, c] { preset(c); }}));
    }
    // Unset ends are filled in for display only: on 17 March the buttons read 1 March and 17
    // March, while reload() still sends both as none.
    const QDate shownFrom = m_from.value_or(QDate(today.year(), today.month(), 1));
    const QDate shownTo = m_to.value_or(today);
    row->addWidget(Btn::secondary(firmsT("from") + QStringLiteral(": ") + Fmt::date(shownFrom),
                                  {.dense = true, .icon = Glyph::Calendar, .key = QStringLiteral("bank-firms-from"),
                                   .onPressed = [this] { pick(true); }}));
    row->addWidget(Btn::secondary(firmsT("to") + QStringLiteral(": ") + Fmt::date(shownTo),
                                  {.dense = true, .icon = Glyph::Calendar, .key = QStringLiteral("bank-firms-to"),
                                   .onPressed = [this] { pick(false); }}));
    if (m_loading) {
        auto *spinner = new Spinner(18);
        spinner->setObjectName(QStringLiteral("bank-firms-loading"));
        row->addWidget(spinner);
    }
    m_column->addWidget(bar);

    if (m_error) {
        auto *err = new PlainLabel(firmsT("err"), Tx::body().withColor(Pal::negativeText()));
        err->setObjectName(QStringLiteral("bank-firms-error"));
        m_column->addWidget(err);
    }
    // The empty text needs a finished, error-free state; during a first load only the spinner
    // shows, and after a failure only the error.
    if (!m_error && !m_loading && m_firms.empty()) {
        auto *none = new PlainLabel(firmsT("none"), Tx::bodyMuted());
        none->setObjectName(QStringLiteral("bank-firms-none"));
        none->setAlignment(Qt::AlignCenter);
        none->setContentsMargins(0, 40, 0, 40);
        m_column->addWidget(none);
    }
    for (const Json &firm : m_firms)
        if (firm.is_object())
            m_column->addWidget(firmCard(firm));
    m_column->addStretch(1);
    Q_EMIT rendered();
}

// Builds one card from the JSON without keeping a reference to it, since a later answer replaces
// m_firms while old widgets may still await deletion.
QWidget *BankFirmsView::firmCard(const Json &firm)
{
    auto *box = new QWidget;
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(Space::kXxl, Space::kXl, Space::kXxl, Space::kXl);
    column->setSpacing(Space::kL);

    auto *head = new QHBoxLayout;
    head->setSpacing(Space::kL);
    const QString name = firmsTextOf(firm, "firm_name");
    head->addWidget(new TextLine(name.isEmpty() ? QStringLiteral("—") : name, Tx::panelTitle()), 1);
    auto *counts = new TextLine(firmCountText(jr::at(firm, "in_lines")) + u' ' + firmsT("lines") +
                                    QStringLiteral(" · ") + firmCountText(jr::at(firm, "in_open_lines")) + u' ' +
                                    firmsT("openLines"),
                                Tx::bodyMuted());
    counts->setObjectName(QStringLiteral("bank-firm-counts"));
    head->addWidget(counts);
    if (firmsHasOpenLines(firm)) {
        // The copy lets the click handler work without the view; an empty callback makes the press
        // do nothing.
        const auto open = m_onOpen;
        head->addWidget(Btn::primary(firmsT("go"), {.dense = true,
                                                    .key = QStringLiteral("bank-firm-go"),
                                                    .onPressed = [open] {
                                                        if (open)
                                                            open();
                                                    }}));
    }
    column->addLayout(head);

    auto *tiles = new QHBoxLayout;
    tiles->setSpacing(Space::kL);
    struct TileDef
    {
        // label picks the translated caption, while key is both the JSON field to read and the end
        // of the tile's object name, such as "bank-firm-in_total".
        const char *label;
        const char *key;
        Tone tone;
        Glyph icon;
    };
    const TileDef defs[] = {{"in", "in_total", Tone::Success, Glyph::TrendUp},
                            {"matched", "in_matched", Tone::Info, Glyph::CheckCircle},
                            {"open", "in_unmatched", Tone::Warning, Glyph::Hourglass},
                            {"out", "out_total", Tone::Neutral, Glyph::TrendDown}};
    for (const TileDef &d : defs) {
        auto *tile = new StatTile(firmsT(d.label), d.tone,
                                  {.text = firmAmountText(jr::at(firm, d.key)), .icon = d.icon});
        tile->setObjectName(QStringLiteral("bank-firm-") + QString::fromLatin1(d.key));
        tiles->addWidget(tile, 1);
    }
    column->addLayout(tiles);

    const Json &accounts = jr::at(firm, "accounts");
    // When accounts is missing or not an array the card simply ends after the tiles. Each account
    // line gives arrived, matched and open money, without the outgoing total.
    if (accounts.is_array()) {
        for (const Json &a : accounts) {
            if (!a.is_object())
                continue;
            auto *line = new QHBoxLayout;
            line->addWidget(new TextLine(firmsT("accounts") + QStringLiteral(": ") + firmsTextOf(a, "name"),
                                         Tx::body()),
                            1);
            auto *figures = new TextLine(firmAmountText(jr::at(a, "in_total")) + QStringLiteral(" · ") +
                                             firmsT("matched") + u' ' + firmAmountText(jr::at(a, "in_matched")) +
                                             QStringLiteral(" · ") + firmsT("open") + u' ' +
                                             firmAmountText(jr::at(a, "in_unmatched")),
                                         Tx::money());
            figures->setObjectName(QStringLiteral("bank-firm-account"));
            figures->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            line->addWidget(figures);
            column->addLayout(line);
        }
    }
    auto *card = new Panel(box);
    card->setObjectName(QStringLiteral("bank-firm-") + firmsTextOf(firm, "firm_id"));
    return card;
}

} // namespace orv
