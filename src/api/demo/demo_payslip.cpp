// The demo's payslip: one salary as the payroll model reads it, printed for the employee to sign.

#include "api/demo/demo_firm.h"
#include "api/demo/demo_frame.h"
#include "api/demo/demo_payroll_rules.h"
#include "api/demo/demo_pdf.h"
#include "l10n/tr.h"
#include "money/format.h"

namespace orv {

std::optional<Money> payslipWithheld(const PayrollRow &row)
{
    // The payroll rows gain their deductions with the payroll model; until then nothing is withheld.
    const auto withheld = [](const auto &r) -> std::optional<Money> {
        if constexpr (requires { r.deductions; })
            return r.deductions;
        else
            return std::nullopt;
    };
    return withheld(row);
}

PayslipFacts payslipFacts(const DemoFrame &demo, const PayrollRow &row)
{
    PayslipFacts facts;
    facts.payFrom = salaryPayDay(demo.settings, row.year, row.month);
    facts.payTo = salaryDueDate(demo.settings, row.year, row.month);
    facts.accountant = demo.ledger.accountantName();
    return facts;
}

QByteArray payslipDocument(const PayrollRow &row, const QDateTime &made, const PayslipFacts &facts)
{
    const auto som = [](const std::optional<Money> &m) { return Fmt::som(m.value_or(Money())); };
    const Money accrued = row.accrued.value_or(Money());
    const std::optional<Money> deductions = payslipWithheld(row);
    const Money withheld = deductions.value_or(Money());

    PdfDocument doc(orv::tr("demo.doc.payslip.title"));
    // A reader lists the file by whose payslip it is and for which month.
    doc.setInfo({demoFirm().name, made,
                 orv::tr("demo.doc.payslip.title") + QStringLiteral(" — ") + row.employee.name +
                     QStringLiteral(", ") + Fmt::monthYear(row.year, row.month)});
    QList<std::pair<QString, QString>> fields{
        {orv::tr("demo.doc.payslip.firm"), demoFirm().name},
        {orv::tr("demo.doc.payslip.employee"), row.employee.name},
    };
    if (!row.employee.position.isEmpty())
        fields.emplaceBack(orv::tr("demo.doc.payslip.position"), row.employee.position);
    if (!row.employee.department.isEmpty())
        fields.emplaceBack(orv::tr("demo.doc.payslip.department"), row.employee.department);
    fields.emplaceBack(orv::tr("demo.doc.payslip.month"), Fmt::monthYear(row.year, row.month));
    // The days the salary is paid in, as the payroll screen gives them ("14–16.12.2026").
    const std::optional<QDate> payFrom = facts.payFrom ? facts.payFrom
                                         : row.payDay  ? std::optional<QDate>(row.payDay->date())
                                                       : std::nullopt;
    if (payFrom)
        fields.emplaceBack(orv::tr("demo.doc.payslip.payDay"), Fmt::dayRange(*payFrom, facts.payTo));
    doc.fields(fields);
    doc.space(10);

    // The order reads as the sum it is: the accrual less what is withheld is the net; the advance
    // set off and the payments come off the net and leave what is still to pay.
    std::vector<PdfRow> rows{
        PdfRow{{orv::tr("demo.doc.payslip.accrued"), som(row.accrued)}, true},
        PdfRow{{orv::tr("demo.doc.payslip.deductions"), som(deductions)}},
        PdfRow{{orv::tr("demo.doc.payslip.net"), Fmt::som(accrued - withheld)}, true},
        PdfRow{{orv::tr("demo.doc.payslip.advance"), som(row.advanceApplied)}},
        PdfRow{{orv::tr("demo.doc.payslip.paid"), som(row.paid)}},
        PdfRow{{orv::tr("demo.doc.payslip.toPay"), som(row.remaining)}, true},
    };
    doc.table({{orv::tr("demo.doc.payslip.item"), 2.2}, {orv::tr("demo.doc.payslip.sum"), 1, true}}, rows);
    doc.space(6);
    const QString accountant = facts.accountant.isEmpty()
                                   ? orv::tr("demo.doc.role.accountant")
                                   : orv::tr("demo.doc.role.accountant") + u'\n' + facts.accountant;
    doc.closing([&] {
        doc.signatures({accountant, orv::tr("demo.doc.role.employee") + u'\n' + row.employee.name}, false);
    });
    return doc.bytes();
}

} // namespace orv
