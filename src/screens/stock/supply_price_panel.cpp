/*
 * Builds a side panel around its own copy of one supply and keeps the typed text in a
 * SupplyPricing, which does the arithmetic. An edit goes from the input into that model, then
 * through edited() to redraw(), which reads the figures back and writes them to the labels. save()
 * checks the same model, turns its lines into request data and waits for KeyedWrite, so the panel
 * may be gone when the answer comes. Whether the supply can be edited is settled once, in the
 * constructor.
 */
#include "screens/stock/supply_price_panel.h"

#include "api/orv_api.h"
#include "l10n/coded_text.h"
#include "l10n/tr.h"
#include "money/format.h"
#include "platform/spawn.h"
#include "screens/keyed_write.h"
#include "screens/stock/stock_rules.h"
#include "session/services.h"
#include "theme/metrics.h"
#include "theme/palette.h"
#include "theme/text_style.h"
#include "widgets/btn.h"
#include "widgets/fields/field_box.h"
#include "widgets/icon_btn.h"
#include "widgets/info_banner.h"
#include "widgets/layout_kit.h"
#include "widgets/panel.h"
#include "widgets/plain_label.h"
#include "widgets/status_pill.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

namespace orv {

namespace {

// A zero or negative figure shows as a dash, so a line without a price does not read as one priced
// at 0.
QString miniFigure(const Money &v)
{
    return v.isPositive() ? fmtNum(v) : QStringLiteral("—");
}

PlainLabel *panelText(const QString &text, const TextStyle &style = Tx::body())
{
    auto *l = new PlainLabel(text, style);
    l->setWordWrap(true);
    return l;
}

// The box takes the same object name as the input it stands in for (sup-vat, or sup-price- and the
// item id), so a lookup by name works in both modes.
QWidget *readOnlyBox(const QString &label, const QString &text, const QString &key)
{
    auto *value = new PlainLabel(text.isEmpty() ? QStringLiteral("—") : text, Tx::tnum(Tx::body()));
    value->setObjectName(key);
    return new FieldBox(label, value);
}

QWidget *kvRow(const QString &label, PlainLabel *value)
{
    auto *row = new QWidget;
    auto *h = lay::row(row);
    h->addWidget(new PlainLabel(label, Tx::bodyMuted()));
    h->addStretch(1);
    value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    h->addWidget(value);
    return row;
}

} // namespace

// The supply is moved into m_pricing first and is read from there, since the parameter is spent.
// The figure labels start empty and the closing redraw() fills them, so it must come after the
// line cards, the sums and the error slot are built.
SupplyPricePanel::SupplyPricePanel(Services &services, Supply supply, std::function<void()> onClose,
                                   std::function<void(QString)> onSaved, QWidget *parent)
    : QWidget(parent)
    , m_services(services)
    , m_pricing(std::move(supply))
    , m_onClose(std::move(onClose))
    , m_onSaved(std::move(onSaved))
    , m_write(new KeyedWrite(services, this))
{
    setObjectName(QStringLiteral("sup-panel-") + QString::number(m_pricing.supply.id));
    const Supply &s = m_pricing.supply;
    const bool editable = s.editable();

    auto *outer = lay::column(this, 0);
    auto *card = new QWidget;
    auto *cardColumn = lay::column(card, 0);

    // Header: title, the supplier line and the close icon.
    auto *header = new QWidget;
    auto *headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(18, 14, 12, 12);
    auto *titles = new QVBoxLayout;
    titles->setSpacing(Space::kXxs);
    auto *title = new PlainLabel(orv::tr("sup.panel.title", {{"number", s.number}}), Tx::panelTitle());
    title->setObjectName(QStringLiteral("sup-panel-title"));
    titles->addWidget(title);
    QStringList sub{s.supplier};
    if (s.docDate)
        sub << Fmt::date(*s.docDate);
    if (!s.specNumber.isEmpty())
        sub << s.specNumber;
    // Empty parts go before the join, so an empty supplier with a date and a number gives two
    // parts and one separator, not a leading one.
    sub.removeAll(QString());
    titles->addWidget(panelText(sub.join(QStringLiteral(" · ")), Tx::bodyMuted()));
    headerRow->addLayout(titles, 1);
    headerRow->addWidget(new IconBtn(Glyph::Close, orv::tr("sup.close"),
                                     {.key = QStringLiteral("sup-panel-close"), .onPressed = [this] {
                                          if (m_onClose)
                                              m_onClose();
                                      }}),
                         0, Qt::AlignTop);
    cardColumn->addWidget(header);

    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(18, 4, 18, 16);
    column->setSpacing(Space::kL);

    auto *pills = new QHBoxLayout;
    pills->setSpacing(Space::kM);
    pills->addWidget(new StatusPill(supplyStatusLabel(s.status), supplyStatusTone(s.status), false, true));
    QString dep = s.department == QLatin1String("fleksa") ? orv::tr("sup.dep.fleksa") : orv::tr("sup.dep.ofset");
    if (!s.createdBy.isEmpty())
        dep += QStringLiteral(" · ") + s.createdBy;
    pills->addWidget(new PlainLabel(dep, Tx::bodyMuted()));
    pills->addStretch(1);
    column->addLayout(pills);

    // At most one banner stands here, and the order decides which. An unpriced supply from an
    // import gets the import text even when the user also lacks the right to price it; a priced
    // one without a pricing date gets none.
    InfoBanner *banner = nullptr;
    if (s.status == QLatin1String("priced") && s.pricedAt)
        banner = new InfoBanner(orv::tr("sup.panel.readonly", {{"date", Fmt::dateTime(*s.pricedAt)}}), Tone::Info,
                                Glyph::InfoCircle);
    else if (s.status != QLatin1String("priced") && s.source == QLatin1String("import"))
        banner = new InfoBanner(orv::tr("sup.panel.import"), Tone::Warning, Glyph::WarningTriangle);
    else if (s.status != QLatin1String("priced") && !s.canPrice)
        banner = new InfoBanner(orv::tr("sup.panel.noRight"), Tone::Warning, Glyph::WarningTriangle);
    if (banner) {
        banner->setObjectName(QStringLiteral("sup-panel-banner"));
        column->addWidget(banner);
    }
    if (!s.note.isEmpty())
        column->addWidget(panelText(orv::tr("sup.note") + QStringLiteral(": ") + readableText(s.note)));

    auto *rates = new QHBoxLayout;
    rates->setSpacing(Space::kL);
    if (editable) {
        QLineEdit *vat = numberInput(QStringLiteral("sup-vat"), m_pricing.vat, [this](const QString &t) {
            m_pricing.vat = t;
        });
        auto *box = new FieldBox(orv::tr("sup.vat"), vat);
        box->setFixedWidth(110);
        rates->addWidget(box);
    } else {
        rates->addWidget(readOnlyBox(orv::tr("sup.vat"), fmtNum(s.vatPercent), QStringLiteral("sup-vat")));
    }
    rates->addWidget(readOnlyBox(orv::tr("sup.markup"), fmtNum(s.markupPercent), QStringLiteral("sup-markup")));
    rates->addWidget(panelText(orv::tr("sup.formula", {{"markup", fmtNum(s.markupPercent)}}), Tx::caption()), 1);
    column->addLayout(rates);

    // The cards are made in line order because lineCard() appends to m_figures, and redraw() pairs
    // m_figures[i] with line i.
    for (std::size_t i = 0; i < m_pricing.lines.size(); ++i)
        column->addWidget(lineCard(i, editable));

    auto *sums = new QWidget;
    auto *sumColumn = new QVBoxLayout(sums);
    sumColumn->setContentsMargins(14, 12, 14, 12);
    sumColumn->setSpacing(Space::kS);
    sumColumn->addWidget(new PlainLabel(orv::tr("sup.sum"), Tx::bodyStrong()));
    m_sumVat = new PlainLabel(QString(), Tx::tnum(Tx::body()));
    m_sumCost = new PlainLabel(QString(), Tx::tnum(Tx::bodyStrong()));
    m_sumFreight = new PlainLabel(QString(), Tx::tnum(Tx::body()));
    m_sumSale = new PlainLabel(QString(), Tx::tnum(Tx::bodyStrong()));
    m_sumVat->setObjectName(QStringLiteral("sup-sum-vat"));
    m_sumCost->setObjectName(QStringLiteral("sup-sum-cost"));
    m_sumFreight->setObjectName(QStringLiteral("sup-sum-freight"));
    m_sumSale->setObjectName(QStringLiteral("sup-sum-sale"));
    sumColumn->addWidget(kvRow(orv::tr("sup.f.vat"), m_sumVat));
    sumColumn->addWidget(kvRow(orv::tr("sup.f.cost"), m_sumCost));
    sumColumn->addWidget(kvRow(orv::tr("sup.f.freight"), m_sumFreight));
    sumColumn->addWidget(kvRow(orv::tr("sup.f.sale"), m_sumSale));
    column->addWidget(new Panel(sums));

    column->addStretch(1);

    auto *scroll = lay::scrollArea(body, lay::ScrollBars::VerticalOnly);
    cardColumn->addWidget(scroll, 1);

    // The error stands under the scrolling lines, right above the buttons: seen whatever line is in view.
    auto *errorSlot = new QWidget;
    auto *errorRow = new QVBoxLayout(errorSlot);
    errorRow->setContentsMargins(18, 10, 18, 0);
    m_errorBanner = new InfoBanner(QString(), Tone::Danger, Glyph::ErrorCircle);
    m_errorBanner->setObjectName(QStringLiteral("sup-panel-error"));
    errorRow->addWidget(m_errorBanner);
    errorSlot->setObjectName(QStringLiteral("sup-panel-error-slot"));
    // Hidden until there is an error; redraw() shows and hides this slot through the banner's
    // parent, so the banner must stay its direct child.
    errorSlot->hide();
    cardColumn->addWidget(errorSlot);

    // A read-only panel has no footer, so m_save and m_close stay null there; they are set
    // together, and redraw() tests just the first.
    if (editable) {
        auto *footer = new QWidget;
        auto *footerRow = new QHBoxLayout(footer);
        footerRow->setContentsMargins(18, 10, 18, 14);
        footerRow->setSpacing(10);
        m_save = Btn::primary(orv::tr("sup.save"), {.key = QStringLiteral("sup-save"), .onPressed = [this] {
                                                         spawn(save(), "price a supply");
                                                     }});
        m_close = Btn::secondary(orv::tr("sup.close"), {.key = QStringLiteral("sup-cancel"), .onPressed = [this] {
                                                              if (m_onClose)
                                                                  m_onClose();
                                                          }});
        footerRow->addWidget(m_save, 1);
        footerRow->addWidget(m_close);
        cardColumn->addWidget(footer);
    }
    outer->addWidget(new Panel(card));
    connect(m_write, &KeyedWrite::changed, this, &SupplyPricePanel::redraw);
    redraw();
}

SupplyPricePanel::~SupplyPricePanel() = default;

bool SupplyPricePanel::isSaving() const
{
    return m_write->isBusy();
}

// The field is filtered, onEdit stores the text in the model, and edited() then redraws from the
// model; in the other order the figures would lag one keystroke behind.
QLineEdit *SupplyPricePanel::numberInput(const QString &key, const QString &text,
                                         std::function<void(const QString &)> onEdit)
{
    auto *edit = new QLineEdit(text);
    edit->setObjectName(key);
    edit->setAlignment(Qt::AlignRight);
    edit->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    // textEdited fires for the user's typing and not for setText() or clear(), so correcting the
    // text here, or emptying a sibling field, does not re-enter a handler.
    connect(edit, &QLineEdit::textEdited, this, [this, edit, onEdit = std::move(onEdit)](const QString &typed) {
        const QString kept = numInputFilter(typed);
        if (kept != typed) {
            // The cursor moves back by the number of characters dropped: "12a3" with the cursor at
            // 3, after the "a", becomes "123" with the cursor at 2. Without this, setText() would
            // leave it at the end.
            const int cursor = edit->cursorPosition() - int(typed.size() - kept.size());
            edit->setText(kept);
            edit->setCursorPosition(std::max(0, cursor));
        }
        onEdit(kept);
        edited();
    });
    return edit;
}

// Appends the card's widgets to m_figures, so it must run once per line, in order. The handlers
// capture the index and look up the line and its fields when they run, because m_figures may move
// its elements while later cards are added.
QWidget *SupplyPricePanel::lineCard(std::size_t index, bool editable)
{
    const SupplyPricing::Line &line = m_pricing.lines[index];
    const SupplyItem &item = line.item;
    auto *box = new QWidget;
    box->setObjectName(QStringLiteral("sup-line-") + QString::number(item.id));
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(14, 12, 14, 12);
    column->setSpacing(Space::kM);

    auto *top = new QHBoxLayout;
    auto *names = new QVBoxLayout;
    names->setSpacing(Space::kXxs);
    names->addWidget(panelText(item.name.isEmpty() ? u'#' + QString::number(index + 1) : item.name, Tx::bodyStrong()));
    if (!item.code.isEmpty())
        names->addWidget(new PlainLabel(item.code, Tx::caption()));
    top->addLayout(names, 1);
    const QString unit = unitWord(item.unit.isEmpty() ? item.stockUnit : item.unit);
    top->addWidget(new PlainLabel(orv::tr("sup.f.qty") + QStringLiteral(": ") + fmtNum(item.quantity, 3) + u' ' + unit,
                                  Tx::tnum(Tx::bodyMuted())),
                   0, Qt::AlignTop);
    column->addLayout(top);

    LineFigures figures;
    auto *inputs = new QGridLayout;
    inputs->setHorizontalSpacing(Space::kM);
    const QString id = QString::number(item.id);
    if (editable) {
        figures.price = numberInput(QStringLiteral("sup-price-") + id, line.price, [this, index](const QString &t) {
            m_pricing.lines[index].price = t;
            // Price and total exclude each other: a typed price empties the total in both the
            // model and the field. Blank text does not. With total "500", typing "1" as the price
            // clears the 500, and deleting the "1" then leaves the line with neither.
            if (!t.trimmed().isEmpty()) {
                m_pricing.lines[index].total.clear();
                m_figures[index].total->clear();
            }
        });
        figures.total = numberInput(QStringLiteral("sup-total-") + id, line.total, [this, index](const QString &t) {
            m_pricing.lines[index].total = t;
            if (!t.trimmed().isEmpty()) {
                m_pricing.lines[index].price.clear();
                m_figures[index].price->clear();
            }
        });
        figures.total->setPlaceholderText(orv::tr("sup.f.orHint"));
        QLineEdit *freight = numberInput(QStringLiteral("sup-freight-") + id, line.freight,
                                         [this, index](const QString &t) { m_pricing.lines[index].freight = t; });
        inputs->addWidget(new FieldBox(orv::tr("sup.f.price", {{"unit", unit}}), figures.price), 0, 0);
        inputs->addWidget(new FieldBox(orv::tr("sup.f.total"), figures.total), 0, 1);
        inputs->addWidget(new FieldBox(orv::tr("sup.f.freight"), freight), 0, 2);
    } else {
        // The texts come from the loaded line, where the price or the total is filled but not
        // both, so at least one of these two shows a dash.
        inputs->addWidget(readOnlyBox(orv::tr("sup.f.price", {{"unit", unit}}), line.price, QStringLiteral("sup-price-") + id), 0, 0);
        inputs->addWidget(readOnlyBox(orv::tr("sup.f.total"), line.total, QStringLiteral("sup-total-") + id), 0, 1);
        inputs->addWidget(readOnlyBox(orv::tr("sup.f.freight"), line.freight, QStringLiteral("sup-freight-") + id), 0, 2);
    }
    for (int c = 0; c < 3; ++c)
        inputs->setColumnStretch(c, 1);
    column->addLayout(inputs);

    auto *minis = new QHBoxLayout;
    minis->setSpacing(Space::kXl);
    const auto mini = [&](const char *labelKey, bool strong, const QString &key) {
        auto *cell = new QVBoxLayout;
        cell->setSpacing(0);
        cell->addWidget(new PlainLabel(orv::tr(labelKey), Tx::caption()));
        auto *value = new PlainLabel(QString(), Tx::tnum(strong ? Tx::bodyStrong() : Tx::body()));
        value->setObjectName(key + id);
        cell->addWidget(value);
        minis->addLayout(cell);
        return value;
    };
    figures.vat = mini("sup.f.vat", false, QStringLiteral("sup-vat-"));
    figures.cost = mini("sup.f.cost", false, QStringLiteral("sup-cost-"));
    figures.sale = mini("sup.f.sale", true, QStringLiteral("sup-sale-"));
    minis->addStretch(1);
    column->addLayout(minis);
    // Stored once complete, as this is a copy. In read-only mode price and total stay null; the
    // input handlers that use them do not exist there.
    m_figures.push_back(figures);
    return new Panel(box);
}

// An edit drops the last error, from the check or from the server, since it may no longer hold for
// the new input.
void SupplyPricePanel::edited()
{
    m_error.reset();
    redraw();
}

// Derives the display from m_pricing, m_error and the write's state, so it can be repeated at
// will; edits, the write's changed signal and save() all end up here.
void SupplyPricePanel::redraw()
{
    // Read-only supplies go through the same calculation: their figures are computed from the
    // stored inputs too.
    for (std::size_t i = 0; i < m_figures.size(); ++i) {
        const SupplyLineCalc c = m_pricing.calc(i);
        m_figures[i].vat->setText(miniFigure(c.vat));
        m_figures[i].cost->setText(miniFigure(c.total));
        m_figures[i].sale->setText(miniFigure(c.sale));
    }
    const SupplyPricing::Totals t = m_pricing.totals();
    m_sumVat->setText(fmtSom(t.vat));
    m_sumCost->setText(fmtSom(t.cost));
    m_sumFreight->setText(fmtSom(t.freight));
    m_sumSale->setText(fmtSom(t.sale));
    // The slot is toggled and not just the banner, as its top margin would otherwise stay as a gap
    // above the buttons.
    m_errorBanner->parentWidget()->setVisible(m_error.has_value());
    if (m_error)
        m_errorBanner->setText(*m_error);
    if (m_save) {
        m_save->setBusy(m_write->isBusy());
        m_close->setEnabled(!m_write->isBusy());
    }
}

// May run on past the panel's life: after the co_await no member may be touched until self has
// been tested, so the callback, the host and the request data are taken as locals first. An input
// error ends the method before anything is sent.
QCoro::Task<> SupplyPricePanel::save()
{
    // The busy button is not the only way in, as save() is public.
    if (m_write->isBusy())
        co_return;
    // saveError() gives a text key, translated here; the message stays until an edit or a send
    // clears it.
    if (const std::optional<QString> error = m_pricing.saveError()) {
        m_error = orv::tr(error->toStdString());
        redraw();
        co_return;
    }
    QPointer<SupplyPricePanel> self(this);
    // Where the outcome goes when the panel is closed before the answer: the screen it stood in.
    QPointer<QWidget> host(parentWidget());
    const std::function<void(QString)> onSaved = m_onSaved;
    const qint64 id = m_pricing.supply.id;
    QList<SupplyPriceLine> lines;
    // Every line is sent, unpriced ones with zero price and total, because the check asks for just
    // one priced line.
    for (const SupplyPricing::Line &l : m_pricing.lines)
        lines << l.toLine();
    // saveError() has already refused unreadable text, so the fallback is only formal; an empty
    // field reads as 0 percent and is sent as that.
    const double vat = parseNum(m_pricing.vat).value_or(0);
    OrvApi *api = m_services.api;
    m_error.reset();
    // The server takes the prices without a key: they set the supply's figures, so a second send of
    // the same prices changes nothing the first did not.
    auto call = [api, id, lines, vat] { return api->priceSupply(id, lines, vat); };
    auto saving = m_write->sendOnce(std::move(call));
    redraw();
    const WriteAnswer<QString> answer = co_await std::move(saving);
    if (answer.end == WriteEnd::Skipped)
        co_return;
    // Success is handled before self is tested, so the screen hears of it even when the panel was
    // closed. The local copy of the callback also outlives a panel that the callback itself
    // closes.
    if (answer.end == WriteEnd::Done) {
        if (onSaved)
            onSaved(answer.value.value_or(QString()));
        co_return;
    }
    // With the panel gone its error slot is too, so the failure is reported at the host, if that
    // still stands.
    if (!self) {
        if (host)
            answer.report(host);
        co_return;
    }
    if (answer.showApproval(this))
        co_return;
    m_error = answer.text();
    redraw();
}

} // namespace orv
