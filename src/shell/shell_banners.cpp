/*
 * Builds the texts and widgets of the shell's contract and approval banners. The ShellBanners
 * functions make the texts, partly from the approval's JSON, and the constructors hand them to
 * InfoBanner together with an icon. The approval banner's buttons act only through the
 * ShellController, and setPending points an existing banner at another request.
 */
#include "shell/shell_banners.h"

#include "api/api_error.h"
#include "api/json_rules.h"
#include "api/models/approvals.h"
#include "api/models/capabilities.h"
#include "l10n/coded_text.h"
#include "l10n/tr.h"
#include "shell/shell_controller.h"
#include "shell/shell_glyphs.h"
#include "theme/metrics.h"
#include "widgets/btn.h"
#include "widgets/icon_btn.h"
#include "widgets/layout_kit.h"

#include <QHBoxLayout>

namespace orv {

namespace {

// A null value becomes an empty string, which the callers treat as a part to leave out.
QString trimmedText(const Json &approval, std::string_view key)
{
    const Json &v = jr::at(approval, key);
    return v.is_null() ? QString() : jr::textForm(v).trimmed();
}

QWidget *bannerIcon(ShellGlyph glyph, Tone tone)
{
    return new ShellGlyphView(glyph, toneStrong(tone), 20);
}

} // namespace

namespace ShellBanners {

QString approvalDescription(const Json &approval, qint64 id)
{
    // The operation by its own words, never by its wire code; what the server keeps coded, in words.
    const QString subject = readableText(trimmedText(approval, "subject")).trimmed();
    const QString code = trimmedText(approval, "kind");
    const QString label = trimmedText(approval, "kind_label");
    // With neither a code nor a label the kind stays empty, so approvalKindWords is never asked to
    // word nothing.
    const QString kind = code.isEmpty() && label.isEmpty() ? QString() : approvalKindWords(code, label);
    QStringList parts;
    if (!kind.isEmpty())
        parts << kind;
    if (!subject.isEmpty())
        parts << QStringLiteral("«") + subject + QStringLiteral("»");
    // A kind "Payment" with the subject "Rent" gives "Payment — «Rent»"; with both empty, id 42
    // gives "#42".
    if (parts.isEmpty())
        return QStringLiteral("#") + QString::number(id);
    return parts.join(QStringLiteral(" — "));
}

QString approvalSentText(const PendingApproval &pending)
{
    return orv::tr("appr.sent.banner",
                   {{QStringLiteral("what"), approvalDescription(pending.approval, pending.id)},
                    {QStringLiteral("id"), QString::number(pending.id)}});
}

QString contractText(const QString &serverVersion)
{
    // The size is passed along with the data, so the conversion does not depend on a terminating
    // null.
    return orv::tr("contract.old", {{QStringLiteral("server"), serverVersion},
                                    {QStringLiteral("client"),
                                     QString::fromLatin1(kClientContractVersion.data(),
                                                         qsizetype(kClientContractVersion.size()))}});
}

} // namespace ShellBanners

ContractBanner::ContractBanner(const QString &serverVersion, QWidget *parent)
    : InfoBanner(ShellBanners::contractText(serverVersion), Tone::Warning,
                 bannerIcon(ShellGlyph::SyncProblem, Tone::Warning), nullptr, parent)
{
    setObjectName(QStringLiteral("contract-banner"));
}

namespace {

// The box is made without a parent; the banner's constructor passes it on to InfoBanner.
QWidget *approvalActions(const std::function<void()> &open, const std::function<void()> &close)
{
    auto *box = new QWidget;
    auto *row = lay::row(box, Space::kXs);
    row->addWidget(Btn::secondary(orv::tr("appr.open"), {.dense = true,
                                                         .icon = Glyph::ArrowForward,
                                                         .key = QStringLiteral("approval-sent-open"),
                                                         .onPressed = open}));
    row->addWidget(new IconBtn(Glyph::Close, orv::tr("btn.close"),
                               {.key = QStringLiteral("approval-sent-close"), .onPressed = close}));
    return box;
}

} // namespace

// The base class is constructed before m_shell and m_id, so the button callbacks capture this and
// read both members only when pressed. That also makes "open" follow the id of the latest
// setPending.
ApprovalSentBanner::ApprovalSentBanner(ShellController *shell, const PendingApproval &pending,
                                       QWidget *parent)
    : InfoBanner(ShellBanners::approvalSentText(pending), Tone::Info,
                 bannerIcon(ShellGlyph::FactCheck, Tone::Info),
                 approvalActions(
                     [this] {
                         if (m_shell)
                             m_shell->openApproval(m_id);
                     },
                     [this] {
                         // The banner does not hide itself: clearing the report makes the
                         // controller emit lastSentChanged, and the listeners react to that.
                         if (m_shell)
                             m_shell->setLastSent(std::nullopt);
                     }),
                 parent)
    , m_shell(shell)
    , m_id(pending.id)
{
    setObjectName(QStringLiteral("approval-sent-banner"));
}

void ApprovalSentBanner::setPending(const PendingApproval &pending)
{
    // The id and the text change together, so the button opens the request that the banner
    // describes.
    m_id = pending.id;
    setText(ShellBanners::approvalSentText(pending));
}

} // namespace orv
