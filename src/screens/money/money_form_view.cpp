// The drawing of the money form: the page frame, the form panel and its redraw.
#include "screens/money/money_form.h"

#include "api/labels.h"
#include "api/models/capabilities.h"
#include "api/orv_api.h"
#include "l10n/coded_text.h"
#include "l10n/l10n.h"
#include "money/format.h"
#include "platform/spawn.h"
#include "screens/keyed_write.h"
#include "screens/money/amount_input.h"
#include "session/services.h"
#include "session/session_controller.h"
#include "theme/metrics.h"
#include "theme/palette.h"
#include "theme/text_style.h"
#include "widgets/btn.h"
#include "widgets/fields/account_picker.h"
#include "widgets/fields/counterparty_field.h"
#include "widgets/fields/date_field.h"
#include "widgets/fields/field_box.h"
#include "widgets/fields/field_decoration.h"
#include "widgets/fields/select_field.h"
#include "widgets/flow_layout.h"
#include "widgets/info_banner.h"
#include "widgets/layout_kit.h"
#include "widgets/loading_box.h"
#include "widgets/page_body.h"
#include "widgets/page_header.h"
#include "widgets/panel.h"
#include "widgets/plain_label.h"
#include "widgets/segment_tabs.h"
#include "widgets/status_pill.h"
#include "widgets/text_line.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <limits>

namespace orv {

namespace {

// Builds a single-line field in the form's look, with the key as its object name. A null parent is
// allowed, as for the document number: the box and layout the line is put into then adopt it.
QLineEdit *moneyFormViewLine(const QString &hint, const QString &key, QWidget *parent)
{
    auto *e = new QLineEdit(parent);
    e->setObjectName(key);
    // Everything typed is kept: the default would cut at 32 767 characters.
    e->setMaxLength(std::numeric_limits<int>::max());
    e->setFixedHeight(kFieldHeight);
    decorateField(e, {.hint = hint});
    return e;
}

// Gives the stored message for a field, or nothing when the map has no entry for it, which a box
// takes as "no error". The lookup goes through find(), so asking about a field never creates an
// entry that a later count() would take for an error.
std::optional<QString> errorOf(const std::map<QString, QString> &errors, const char *field)
{
    const auto it = errors.find(QString::fromLatin1(field));
    if (it == errors.end())
        return std::nullopt;
    return it->second;
}

} // namespace

// Builds the page from top to bottom: the stack of states, the content with its two panels, then
// the footer. buildFormPanel() runs in the middle and sets most of the field pointers. The writer
// behind m_write must exist beforehand, because the closing refresh() reads it without a check.
void MoneyFormScreen::buildPage()
{
    auto *outer = lay::column(this, 0);

    // Three pages share this stack: loading, error and content, and refresh() picks one of them.
    // The footer is added to the outer column instead, so it stays in place whichever page is
    // shown.
    m_states = new QStackedWidget(this);
    m_loadingPage = new LoadingBox(240);
    m_errorPage = new QWidget;
    m_states->addWidget(m_loadingPage);
    m_states->addWidget(m_errorPage);

    auto *content = new QWidget;
    auto *column = lay::column(content, Space::kXl);

    auto *back = Btn::ghost(orv::tr("btn.back"), {.dense = true, .icon = Glyph::ArrowBack, .key = QStringLiteral("back-row"),
                                              .onPressed = [this] { requestPop(); }});
    auto *backRow = new QHBoxLayout;
    backRow->addWidget(back);
    backRow->addStretch(1);
    column->addLayout(backRow);

    // The last entry is looked up under a name that includes the direction's code, so money in and
    // money out each have their own pattern. With no session or no such entry the press does
    // nothing.
    auto *copyLast = Btn::secondary(orv::tr("btn.copyLast"),
                                    {.dense = true, .icon = Glyph::History, .key = QStringLiteral("copy-last"),
                                     .onPressed = [this] {
                                         if (m_services.session) {
                                             if (auto snap = m_services.session->drafts().peek(
                                                     QStringLiteral("last.") + code(m_direction))) {
                                                 // A pattern of the last entry, not its day or its split:
                                                 // the date stays today's, and the amount is spread over
                                                 // the orders open now.
                                                 snap->erase("date");
                                                 snap->erase("alloc");
                                                 restore(*snap);
                                             }
                                         }
                                     }});
    m_copyLastBtn = copyLast;
    const bool in = m_direction == Direction::Inflow;
    auto *pill = new StatusPill(orv::tr(in ? "dir.in" : "dir.out"), in ? Tone::Success : Tone::Warning, true);
    column->addWidget(new PageHeader(titleFor(m_direction), orv::tr("form.subtitle"), {copyLast}, pill));

    // An empty column that holds the place between the header and the panels, so that a banner can
    // come and go there without moving anything else in the layout.
    m_draftBannerSlot = lay::column(column);

    auto *panelsHost = new QWidget;
    // Left to right is just the starting direction: placePanels() sets the real one from the width
    // of the screen, at the end of this function.
    m_panels = new QBoxLayout(QBoxLayout::LeftToRight, panelsHost);
    m_panels->setContentsMargins(0, 0, 0, 0);
    m_panels->setSpacing(Space::kXxl);
    auto *formPanel = new Panel(buildFormPanel(), QMargins(20, 18, 20, 20));
    formPanel->setObjectName(QStringLiteral("form-panel"));
    m_formPanel = formPanel;
    // The form has stretch 1 and the preview below has 0, so spare width goes to the form while
    // the preview keeps the width placePanels() gives it.
    m_panels->addWidget(formPanel, 1, Qt::AlignTop);

    auto *preview = new QWidget;
    m_previewColumn = lay::column(preview, 10);
    m_previewFrame = new Panel(preview, QMargins(18, 16, 18, 18));
    m_previewFrame->setObjectName(QStringLiteral("preview-panel"));
    m_panels->addWidget(m_previewFrame, 0, Qt::AlignTop);
    column->addWidget(panelsHost);
    // Takes up the leftover height, so a short form stays at the top of the page instead of being
    // spread over it.
    column->addStretch(1);

    m_contentPage = new PageBody(content, true);
    m_states->addWidget(m_contentPage);
    outer->addWidget(m_states, 1);

    // The footer bar stays under the body.
    auto *footer = new QFrame(this);
    footer->setObjectName(QStringLiteral("form-footer"));
    footer->setAutoFillBackground(true);
    QPalette fp = footer->palette();
    fp.setColor(QPalette::Window, Pal::white());
    footer->setPalette(fp);
    footer->setFrameShape(QFrame::NoFrame);
    auto *bar = new QHBoxLayout(footer);
    bar->setContentsMargins(24, 10, 24, 10);
    bar->setSpacing(Space::kM);
    m_footerText = new TextLine(QString(), Tx::caption().withColor(Pal::muted()));
    m_footerText->setObjectName(QStringLiteral("footer-hint"));
    bar->addWidget(m_footerText, 1);
    m_cancelBtn = Btn::secondary(orv::tr("btn.cancel"), {.key = QStringLiteral("cancel-button"), .onPressed = [this] {
                                                        requestPop();
                                                    }});
    // No press handler is given here on purpose: refresh() sets it or takes it away, depending on
    // whether a draft may be saved at that moment.
    m_draftBtn = Btn::secondary(orv::tr("btn.saveDraft"), {.icon = Glyph::Download, .key = QStringLiteral("draft-button"),
                                                      .tooltip = QStringLiteral("Ctrl+S")});
    m_postBtn = Btn::primary(orv::tr("btn.post"), {.icon = Glyph::Check, .key = QStringLiteral("post-button"),
                                              .onPressed = [this] { post(); }});
    bar->addWidget(m_cancelBtn);
    bar->addWidget(m_draftBtn);
    bar->addWidget(m_postBtn);
    outer->addWidget(footer);

    // These two come last. placePanels() needs the preview frame, and refresh() uses the amount,
    // date, account, comment and footer widgets without null checks, so calling it before they are
    // built would crash.
    placePanels();
    refresh();
}

// Builds the fields in the order they are read and returns the panel without a parent; the Panel
// made in buildPage() wraps it. Parts that depend on the type or the account get an empty column
// here as a slot. The rebuild methods later empty and refill that slot, so a replaced field comes
// back at the same place in the form.
QWidget *MoneyFormScreen::buildFormPanel()
{
    auto *panel = new QWidget;
    auto *column = lay::column(panel, Space::kXl);

    // 1. The operation types.
    m_typeRow = new QWidget;
    // The layout installs itself on m_typeRow through its constructor, and buildTypeChips()
    // reaches it again through m_typeRow->layout(). It therefore has to exist before the chips are
    // built.
    auto *flow = new FlowLayout(m_typeRow, 8, 8);
    Q_UNUSED(flow);
    column->addWidget(new FieldBox(orv::tr("form.type"), m_typeRow));
    buildTypeChips();

    // 2. The counterparty: a search, or a free name.
    m_cpSlot = lay::column(column);
    // The free name starts as a hidden child of the screen, outside the slot;
    // rebuildCounterparty() moves it in when the operation type has a free name.
    m_free = moneyFormViewLine(orv::tr("a.form.fromTo.hint"), QStringLiteral("free-name-field"), this);
    m_free->hide();
    // textEdited comes from the user's typing and not from setText(), so filling this field from
    // code does not count as a touch.
    connect(m_free, &QLineEdit::textEdited, this, [this] { touchText(); });

    // 3. The amount and the date.
    auto *amountRow = new QHBoxLayout;
    amountRow->setSpacing(Space::kXl);
    m_amount = new AmountInput(true);
    m_amountBox = new FieldBox(orv::tr("form.amount"), m_amount, true);
    // For a customer payment with order rows, a changed amount is first spread over the rows
    // again, and touch() follows, so it already finds the new split. Other types, or a customer
    // without rows, go straight to touch().
    connect(m_amount, &AmountInput::amountEdited, this, [this](const AmountReading &) {
        if (m_type == OperationType::CustomerIn && !m_rows.empty())
            runAutoAllocate();
        touch(QStringLiteral("amount"));
    });
    // Enter moves on to the comment and does not post. m_comment is created further down, which is
    // fine because the handler reads the member when the key is pressed, not when it is connected.
    connect(m_amount, &QLineEdit::returnPressed, this, [this] { m_comment->setFocus(Qt::TabFocusReason); });
    amountRow->addWidget(m_amountBox, 5, Qt::AlignTop);
    // The slot is made without a parent column because it belongs in the amount's row, where the
    // two share the width 5 to 3. It must exist before rebuildDate(), which fills it, and the date
    // field must exist before the first refresh().
    m_dateSlot = lay::column(nullptr);
    amountRow->addLayout(m_dateSlot, 3);
    rebuildDate();
    column->addLayout(amountRow);
    // The firm's day moved on while the form stood open and its date can no longer be booked: said
    // here, with today's date offered; nothing typed is lost.
    m_dayBanner = new InfoBanner(QString(), Tone::Warning, Glyph::Calendar,
                                 Btn::secondary(orv::tr("firmday.form.takeToday"),
                                                {.dense = true, .key = QStringLiteral("date-take-today"),
                                                 .onPressed = [this] { takeToday(); }}));
    m_dayBanner->setObjectName(QStringLiteral("date-day-changed"));
    m_dayBanner->hide();
    column->addWidget(m_dayBanner);

    // 4. The customer's orders or the supplier's purchase orders.
    m_allocSlot = lay::column(column);
    m_poSlot = lay::column(column);

    // 5. The account, 6. its method.
    m_accountPicker = new AccountPicker({}, std::nullopt, [this](const Account &a) { chooseAccount(a); });
    m_accountPicker->setObjectName(QStringLiteral("account-picker"));
    m_accountBox = new FieldBox(orv::tr("form.account"), m_accountPicker, true);
    column->addWidget(m_accountBox);
    m_methodSlot = lay::column(column);

    // 7. The category.
    m_categorySlot = lay::column(column);

    // 8. The comment: any length, any script, kept as typed.
    m_comment = new QPlainTextEdit;
    m_comment->setObjectName(QStringLiteral("comment-field"));
    m_comment->setPlaceholderText(orv::tr("a.form.comment.hint"));
    // By default Tab types a tab character into a text edit, which would trap keyboard users in
    // the comment; with this it goes on to the next field.
    m_comment->setTabChangesFocus(true);
    {
        // The height follows the font, from two lines of text to four, plus a fixed 22 pixels.
        // With a line spacing of 17 that is 17 * 2 + 22 = 56 at least and 17 * 4 + 22 = 90 at
        // most.
        const QFontMetrics fm(m_comment->font());
        m_comment->setMinimumHeight(fm.lineSpacing() * 2 + 22);
        m_comment->setMaximumHeight(fm.lineSpacing() * 4 + 22);
    }
    // Unlike textEdited on the line fields, textChanged also fires when code sets the text, so
    // restoring a comment runs this handler as well.
    connect(m_comment, &QPlainTextEdit::textChanged, this, [this] { touchText(QStringLiteral("comment")); });
    m_commentBox = new FieldBox(orv::tr("form.comment"), m_comment);
    column->addWidget(m_commentBox);

    // 9. The document number and the attachment box, not offered yet.
    auto *docRow = new QHBoxLayout;
    docRow->setSpacing(Space::kXl);
    m_doc = moneyFormViewLine(orv::tr("a.form.docNo.hint"), QStringLiteral("doc-field"), nullptr);
    connect(m_doc, &QLineEdit::textEdited, this, [this] { touchText(); });
    docRow->addWidget(new FieldBox(orv::tr("a.form.docNo"), m_doc), 1, Qt::AlignTop);
    auto *attach = new QFrame;
    attach->setObjectName(QStringLiteral("attach-box"));
    attach->setFixedHeight(kFieldHeight);
    // The selector names this one frame. A plain border rule would be inherited by the widgets
    // inside it, and the hint would get a dashed border of its own.
    attach->setStyleSheet(QStringLiteral("QFrame#attach-box { border: 1px dashed %1; border-radius: 10px; }")
                              .arg(Pal::line().name()));
    auto *attachRow = new QHBoxLayout(attach);
    attachRow->setContentsMargins(Space::kL, 0, Space::kL, 0);
    attachRow->setSpacing(Space::kM);
    // Files are attached to a saved entry, on its page: the box says where, rather than promising more.
    auto *attachHint = new TextLine(orv::tr("a.form.attach.after"), Tx::body().withColor(Pal::muted()));
    attachHint->setObjectName(QStringLiteral("attach-after"));
    attachHint->setToolTip(attachHint->text());
    attachRow->addWidget(attachHint, 1);
    docRow->addWidget(new FieldBox(orv::tr("btn.attach"), attach), 1, Qt::AlignTop);
    column->addLayout(docRow);

    // 10. The form's error.
    m_formErrorBanner = new InfoBanner(QString(), Tone::Danger, Glyph::ErrorCircle);
    m_formErrorBanner->setObjectName(QStringLiteral("form-error"));
    m_formErrorBanner->hide();
    column->addWidget(m_formErrorBanner);
    return panel;
}

// Adds one chip for each operation type that kindsFor() offers in this direction, and keeps the
// pairs of type and chip so that refresh() can mark the chosen one. It appends without clearing,
// so it is to be run once for a page. The type is captured by value, since the loop variable is
// gone by the time a chip is pressed.
void MoneyFormScreen::buildTypeChips()
{
    for (OperationType t : kindsFor(m_services, m_direction)) {
        auto *chip = Btn::secondary(label(t), {.dense = true, .key = QStringLiteral("type-") + code(t),
                                               .onPressed = [this, t] { chooseType(t); }});
        m_typeRow->layout()->addWidget(chip);
        m_typeChips.emplace_back(t, chip);
    }
}

// Fills the counterparty slot for the current type with a search field, a free-name line or
// nothing. The two pointers are reset first because refresh() tests them and would otherwise reach
// into widgets that were just cleared away. A type with neither kind of counterparty leaves them
// null.
void MoneyFormScreen::rebuildCounterparty()
{
    lay::clear(m_cpSlot, {.hide = false});
    m_cpField = nullptr;
    m_cpBox = nullptr;
    // The free-name field is kept (it holds typed text): it goes back to the page, hidden.
    m_free->hide();
    m_free->setParent(this);
    if (needsCounterparty()) {
        // cpType() is read without a check, so needsCounterparty() must be true only for types
        // that have a counterparty type. Whoever adds an operation type has to keep the two in
        // step.
        const CounterpartyType kind = *cpType();
        m_cpField = new CounterpartyField(kind, CounterpartyField::searchWith(*m_services.api),
                                          {.value = m_counterparty,
                                           .onChanged = [this](const std::optional<Counterparty> &c) {
                                               chooseCounterparty(c);
                                           }});
        m_cpField->setObjectName(QStringLiteral("cp-") + code(kind));
        const QString kindText = label(kind);
        // An expense may go without a counterparty, and its caption says so. The flag passed to
        // the box is set for customer payments, supplier payments and supplier refunds; the
        // remaining types show the plain caption without it.
        const QString caption = m_type == OperationType::ExpenseOut
                                    ? orv::tr("a.form.optional", {{QStringLiteral("label"), kindText}})
                                    : kindText;
        m_cpBox = new FieldBox(caption, m_cpField, m_type == OperationType::CustomerIn ||
                                                       m_type == OperationType::SupplierOut ||
                                                       m_type == OperationType::SupplierRefundIn);
        m_cpSlot->addWidget(m_cpBox);
    } else if (hasFreeName()) {
        m_cpBox = new FieldBox(orv::tr("a.form.fromTo"), m_free);
        m_cpSlot->addWidget(m_cpBox);
        // The field was hidden explicitly above, and such a widget stays hidden when its new
        // parent is shown, so it has to be shown by hand.
        m_free->show();
    }
}

// Makes the date field anew, since its range is given at construction: a change of account or of
// the back-date setting needs another call. With today on 10 March and m_backdateDays at 3, a bank
// account offers 7 to 10 March, and a cash account offers 10 March alone. With no account chosen
// yet the wider range applies.
void MoneyFormScreen::rebuildDate()
{
    lay::clear(m_dateSlot, {.hide = false});
    // The range follows the back-date setting, which arrives with the loads.
    const QDate today = Services::today();
    // A cash entry is dated today: the picker offers no other day, and the hint says why.
    const bool cash = m_account && m_account->isCash();
    m_dateField = new DateField({.value = m_date,
                                 .onChanged = [this](const QDate &d) { chooseDate(d); },
                                 .last = today,
                                 .first = cash ? today : today.addDays(-m_backdateDays),
                                 .onInvalid = [this](const QString &message) {
                                     // A date that cannot be taken leaves m_date as it was; the
                                     // message is stored under the "date" key, where refresh()
                                     // finds it and shows it under the box.
                                     m_fieldErrors[QStringLiteral("date")] = message;
                                     refresh();
                                 }});
    m_dateField->setObjectName(QStringLiteral("date-field"));
    m_dateBox = new FieldBox(orv::tr("form.date"), m_dateField, true);
    m_dateSlot->addWidget(m_dateBox, 0, Qt::AlignTop);
}

// Shows the payment methods of the chosen account. Without an account, or with a cash one, there
// is nothing to choose, so the slot stays empty and both pointers stay null.
void MoneyFormScreen::rebuildMethods()
{
    lay::clear(m_methodSlot, {.hide = false});
    m_methodTabs = nullptr;
    m_methodBox = nullptr;
    if (!m_account || m_account->isCash())
        return;
    SegmentTabs<PayMethod>::Items items;
    for (PayMethod m : methodsFor(*m_account, bankOnly()))
        items.emplace_back(m, label(m));
    // The tabs are handed m_method as it stands. Nothing here adjusts it to the new account, so it
    // should already be one of that account's methods when this runs.
    auto *tabs = new SegmentTabs<PayMethod>(items, m_method, [this](const PayMethod &m) { chooseMethod(m); });
    tabs->setObjectName(QStringLiteral("method-tabs"));
    m_methodTabs = tabs;
    auto *holder = new QWidget;
    auto *row = lay::row(holder);
    row->addWidget(tabs);
    // Keeps the tabs at their natural width on the left instead of letting them fill the row.
    row->addStretch(1);
    m_methodBox = new FieldBox(orv::tr("form.method"), holder);
    m_methodSlot->addWidget(m_methodBox);
}

// Offers the categories of the form's own direction when the type has a category. m_categorySelect
// and m_categoryBox are set together or are both null: refresh() tests the box alone and then uses
// both.
void MoneyFormScreen::rebuildCategory()
{
    lay::clear(m_categorySlot, {.hide = false});
    m_categorySelect = nullptr;
    m_categoryBox = nullptr;
    if (!hasCategory())
        return;
    SelectField<qint64>::Options options;
    for (const Category &c : m_categories) {
        if (c.direction != m_direction)
            continue;
        // An option's value is the category's id, and the name is just what is read, so two
        // categories with one name stay distinct. One that requires a comment says so in its text,
        // before the user picks it.
        const QString name = readableText(c.name);
        options.emplace_back(c.id, c.requiresComment
                                       ? orv::tr("a.form.catNeedsComment", {{QStringLiteral("name"), name}})
                                       : name);
    }
    auto *select = new SelectField<qint64>(m_categoryId, options, [this](const qint64 &id) { chooseCategory(id); },
                                           orv::tr("f2g.tpl.catHint"));
    select->setObjectName(QStringLiteral("category-field"));
    m_categorySelect = select;
    m_categoryBox = new FieldBox(orv::tr("form.category"), select, true);
    m_categorySlot->addWidget(m_categoryBox);
}

// Fits the two panels to the screen's width. At 1600 they stand side by side with a preview of
// 400, at 1200 side by side with 340, and at 900 the preview goes under the form. The check at the
// top covers a call made before buildPage() has created the panels.
void MoneyFormScreen::placePanels()
{
    if (!m_panels)
        return;
    const int w = width();
    const bool wide = w >= 1000;
    m_panels->setDirection(wide ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
    m_panels->setSpacing(wide ? 20 : 16);
    if (wide) {
        m_previewFrame->setFixedWidth(w >= 1500 ? 400 : 340);
    } else {
        // setFixedWidth() sets the minimum and the maximum alike, so both are released here;
        // otherwise a preview that was once beside the form would keep its narrow width when
        // placed under it.
        m_previewFrame->setMinimumWidth(0);
        m_previewFrame->setMaximumWidth(QWIDGETSIZE_MAX);
    }
}

// Brings the widgets in line with the screen's state. It changes no input, so it may be called
// after any change. Loading wins over a load error, so a repeated load shows the loading page even
// while the old error is still stored.
void MoneyFormScreen::refresh()
{
    if (!m_states)
        return;
    if (m_loading)
        m_states->setCurrentWidget(m_loadingPage);
    else if (m_loadError)
        m_states->setCurrentWidget(m_errorPage);
    else
        m_states->setCurrentWidget(m_contentPage);

    for (auto &[t, chip] : m_typeChips)
        chip->setKind(t == m_type ? BtnKind::Primary : BtnKind::Secondary);

    const auto &errors = m_fieldErrors;
    // An error stored for the counterparty is shown only while the type needs one. The same box
    // pointer also serves the free name, which must not show a message left from an earlier type.
    if (m_cpBox)
        m_cpBox->setError(needsCounterparty() ? errorOf(errors, "counterparty") : std::nullopt);
    if (m_cpField)
        m_cpField->setError(needsCounterparty() && errors.count(QStringLiteral("counterparty")));
    m_amountBox->setError(errorOf(errors, "amount"));
    {
        // A text that is no amount shows its error at once, not only after a post.
        const AmountReading reading = m_amount->reading();
        // A stored error, such as one from a post, comes first, and the reading's own message is
        // used when there is none. The field itself is marked in either case.
        if (!errors.count(QStringLiteral("amount")))
            m_amountBox->setError(reading.errorText().isEmpty() ? std::nullopt : std::optional<QString>(reading.errorText()));
        m_amount->setError(errors.count(QStringLiteral("amount")) || !reading.errorText().isEmpty());
    }
    m_dateField->setValue(m_date);
    m_dateBox->setError(errorOf(errors, "date"));
    // Pointing to a bank account for an earlier day helps only a user who is offered one (a cashier is
    // not).
    const bool bankOffered =
        std::any_of(m_accounts.begin(), m_accounts.end(), [](const Account &a) { return !a.isCash(); });
    // There are three hints. A cash account gets one that mentions bank accounts if the user has
    // any, or else just that cash is dated today. A bank account, or none chosen, gets the number
    // of days an entry may be dated back.
    m_dateBox->setHint(m_account && m_account->isCash()
                           ? orv::tr(bankOffered ? "a.form.cashDateHint" : "a.form.cashToday")
                           : orv::tr("a.form.backdateHint", {{QStringLiteral("n"), QString::number(m_backdateDays)}}));
    m_dateField->setError(errors.count(QStringLiteral("date")));
    // No verdict on the date is shown during loading, because the back-date setting that decides
    // it arrives with the loads.
    const bool dayGone = !m_loading && dateUnbookable();
    if (dayGone && m_dayBanner)
        m_dayBanner->setText(orv::tr(m_account && m_account->isCash() ? "firmday.form.cash" : "firmday.form.range",
                                     {{QStringLiteral("date"), Fmt::date(m_date)},
                                      {QStringLiteral("today"), Fmt::date(Services::today())}}));
    if (m_dayBanner)
        m_dayBanner->setVisible(dayGone);
    m_accountBox->setError(errorOf(errors, "account"));
    m_accountPicker->setError(errors.count(QStringLiteral("account")));
    if (m_categoryBox) {
        m_categoryBox->setError(errorOf(errors, "category"));
        m_categorySelect->setError(errors.count(QStringLiteral("category")));
    }
    m_commentBox->setError(errorOf(errors, "comment"));
    setFieldError(m_comment, errors.count(QStringLiteral("comment")));

    if (m_formError) {
        m_formErrorBanner->setText(*m_formError);
        m_formErrorBanner->show();
    } else {
        m_formErrorBanner->hide();
    }

    refreshAllocation();
    refreshPreview();
    refreshDraftBanner();

    m_footerText->setText(orv::tr(m_dirty ? "a.form.unsaved" : "a.form.escBack"));
    // The button stays enabled until the entry is posted, even while the inputs are locked after a
    // lost answer: pressing it again is how the same entry is repeated.
    m_postBtn->setBusy(isBusy());
    m_postBtn->setEnabled(!m_posted);
    // What is being sent, or was sent without a trustworthy answer, stays as it is.
    m_formPanel->setEnabled(!m_write->inputsLocked() && !m_posted);
    // A draft may be saved when nothing is being sent, loaded or already being saved, and the
    // entry is not posted. Otherwise the button gets an empty function, so a press has nothing to
    // run.
    const bool draftable = !m_write->inputsLocked() && !m_savingDraft && !m_loading && !m_posted;
    m_draftBtn->setOnPressed(draftable ? std::function<void()>([this] { saveDraft(); }) : std::function<void()>());
    // Sent last, so that whoever listens reads the widgets after they have been brought up to
    // date.
    Q_EMIT stateChanged();
}

} // namespace orv
