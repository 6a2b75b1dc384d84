#pragma once

#include "api/models/outflow.h"

#include <QCoro/QCoroTask>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <optional>

class QLineEdit;

namespace orv {

class Btn;
class FieldBox;
class InnAutofill;
class KeyedWrite;
class InfoBanner;
struct Services;

// The texts of the new-supplier form and what the tax registry filled, without widgets.
struct SupplierFormModel
{
    // The field keys in the form's order; "inn" last.
    static const QStringList &fieldKeys();

    QMap<QString, QString> texts;
    QSet<QString> locked;
    bool verified = false;

    // A registry answer fills the company name, address, activity code and director (locking each),
    // and the phone only when it is empty (never locked); none empties and unlocks what the last
    // answer filled. Bank, account, MFO and VAT code are never filled.
    // keepName: the user chose to keep the name typed before the answer, which then stays editable.
    void applyInn(const std::optional<InnInfo> &info, bool keepName = false);
    // "name" always, trimmed; every other member only when its trimmed text is not empty.
    SupplierDraft draft() const;
};

// Registers a new supplier with its requisites; closes with the created Counterparty. One save at a
// time, under one idempotency key until a definite answer: a send again after a lost answer cannot
// register the supplier twice, and a refusal keeps everything typed.
class SupplierFormScreen final : public QWidget
{
    Q_OBJECT
public:
    explicit SupplierFormScreen(Services &services, QWidget *parent = nullptr);
    ~SupplierFormScreen() override;

    const SupplierFormModel &model() const { return m_model; }
    QLineEdit *field(const QString &key) const { return m_edits.value(key); }
    FieldBox *box(const QString &key) const { return m_boxes.value(key); }
    void onInn(std::optional<InnInfo> info);
    QCoro::Task<> save();

private:
    void render();
    QCoro::Task<> askName(InnInfo info, QString typed, QString found);

    Services &m_services;
    SupplierFormModel m_model;
    QMap<QString, QLineEdit *> m_edits;
    QMap<QString, FieldBox *> m_boxes;
    QMap<QString, QString> m_fieldErrors;
    std::optional<QString> m_error;
    KeyedWrite *m_write;
    InfoBanner *m_banner = nullptr;
    QWidget *m_bannerSlot;
    Btn *m_save;
    InnAutofill *m_inn = nullptr;
    bool m_created = false;
};

} // namespace orv
