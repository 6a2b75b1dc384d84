#pragma once

#include "api/demo/demo_rng.h"
#include "api/json.h"
#include "api/models/accountant.h"
#include "api/models/face.h"
#include "api/models/supplies.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <map>
#include <optional>
#include <vector>

namespace orv {

// The tables of the demo's face checks, referral programme, salary settings, supplies and extras
// reads. They live in the demo frame (`DemoFrame::features`); the referral tables and the supplies
// are seeded on the first call that needs them.

// One liveness challenge as issued.
struct DemoFaceChallenge
{
    QString id;
    qint64 userId = 0;
    FacePurpose purpose = FacePurpose::Settings;
    QStringList steps;
    QDateTime expiresAt;
    bool used = false;
};

struct DemoFaceState
{
    std::map<QString, DemoFaceChallenge> challenges;
    qint64 challengeCount = 0;
    // Recent failed attempts per user id, oldest first.
    std::map<qint64, std::vector<QDateTime>> failures;
    // End of each user's lock; entries stay after they pass.
    std::map<qint64, QDateTime> lockedUntil;
    // Orders the challenge steps; the same sequence on every platform.
    DemoRng random{11};
};

// The referral tables hold the wire form of their records, so every answer decodes as the live
// server's would.
struct DemoReferralState
{
    std::vector<Json> rewards;
    std::vector<Json> referrals;
    std::vector<Json> policies;
    std::vector<Json> notifications;
    Json notificationPolicy = Json::object();
    qint64 referralSeq = 0;
};

// One employee's salary scheme as the demo keeps it: amounts exact, the percent an exact decimal.
struct DemoSalarySettings
{
    SalaryType type = SalaryType::Monthly;
    Money baseSalary = Money::som(4000000);
    std::optional<Money> pieceRate;
    std::optional<DecimalNumber> salaryPercent;
};

struct DemoAccountantState
{
    std::map<qint64, DemoSalarySettings> settings;
    // Every change request, in creation order, superseded ones included.
    std::vector<SalaryChange> changes;
    qint64 lastChangeId = 0;
    // The managers' report's rows, when fixed ones are kept.
    std::vector<ManagerIncomeRow> managerIncome;
    std::vector<BankAlert> bankAlerts;
};

struct DemoFeatureState
{
    DemoFaceState face;
    DemoReferralState referral;
    DemoAccountantState accountant;
    // The goods-received documents; empty until the first read seeds them.
    std::vector<Supply> supplies;
    bool suppliesSeeded = false;
};

} // namespace orv
