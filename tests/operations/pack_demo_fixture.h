/*
 * Gives the pack's screen tests a demo session whose exports stay inside the test, and helpers to
 * drive its dialogs. SetUp replaces the saving and opening of files with callbacks that write to a
 * temporary folder and note the opened paths. The helpers then follow a dialog's life: wait for
 * it, fill in its fields, submit it and wait for the outcome.
 */
#pragma once

#include "../screens/period_demo_fixture.h"
#include "api/api_error.h"
#include "l10n/tr.h"
#include "money/format.h"
#include "money/money_input.h"
#include "platform/file_saving.h"
#include "platform/spawn.h"
#include "screens/pack/pack_form.h"
#include "screens/pack/pack_parts.h"
#include "widgets/reason_dialog.h"
#include "widgets/fields/money_field.h"
#include "widgets/plain_label.h"

#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTemporaryDir>

namespace orv::test {

// Saved files go into a temporary folder instead of the user's Downloads.
inline QCoro::Task<QString> opsSaveInto(QString folder, QString name, QByteArray bytes)
{
    // The parameters are taken by value because a coroutine may outlive its caller's variables.
    const QString path = freePathFor(folder, name);
    QFile f(path);
    // A short write counts as a failure just like a file that cannot be opened.
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        throw FileSaveError("cannot write");
    f.close();
    co_return path;
}

// The demo server signed in as its director (receivables and templates managed), with saved files kept
// in a temporary folder.
class PackDemoTest : public PeriodDemoTest
{
protected:
    void SetUp() override
    {
        PeriodDemoTest::SetUp();
        env.exports.api = &api;
        env.exports.demo = true;
        const QString folder = downloads.path();
        env.exports.saveToDownloads = [folder](QString name, QByteArray bytes, FileReaders) {
            return opsSaveInto(folder, std::move(name), std::move(bytes));
        };
        // Nothing is really opened; the path is noted and success is reported.
        env.exports.openPath = [this](const QString &path) {
            opened << path;
            return true;
        };
        signIn(QStringLiteral("zevardor"));
    }

    static PackForm *form() { return visibleDialog<PackForm>(); }

    // Gives nullptr if no form shows within five seconds, so the caller has to check the result.
    static PackForm *waitForm()
    {
        PackForm *found = nullptr;
        if (!QTest::qWaitFor([&] { return (found = form()) != nullptr; }, 5000))
            return nullptr;
        settle();
        return found;
    }

    template<class D> static D *waitDialog()
    {
        D *found = nullptr;
        if (!QTest::qWaitFor([&] { return (found = visibleDialog<D>()) != nullptr; }, 5000))
            return nullptr;
        settle();
        return found;
    }

    // A missing widget, or a null root, records a failure but still returns nullptr; the test is
    // not stopped here.
    template<class W> static W *child(QWidget *root, const QString &key)
    {
        W *w = root ? root->findChild<W *>(key) : nullptr;
        EXPECT_NE(w, nullptr) << key.toStdString();
        return w;
    }

    static void typeInto(QLineEdit *edit, const QString &text)
    {
        ASSERT_NE(edit, nullptr);
        edit->setFocus();
        // With the old text selected, the first key typed replaces it.
        edit->selectAll();
        QTest::keyClicks(edit, text);
    }

    // Types into a pack text field (its editor carries the key).
    static void writeText(QWidget *root, const QString &key, const QString &text)
    {
        if (auto *line = root->findChild<QLineEdit *>(key)) {
            typeInto(line, text);
            return;
        }
        auto *box = child<QPlainTextEdit>(root, key);
        ASSERT_NE(box, nullptr);
        box->setPlainText(text);
    }

    // Submits the open form and waits until it is closed or shows an error.
    static void submit(PackForm *f, const QString &key = QStringLiteral("f2g-form-submit"))
    {
        ASSERT_NE(f, nullptr);
        // The form may be deleted while the wait runs; the guard then turns null instead of
        // dangling.
        QPointer<PackForm> guard(f);
        click(f, key);
        waitUntil([&] { return !guard || !guard->isVisible() || (!guard->isBusy() && !guard->errorText().isEmpty()); });
        settle();
    }

    QTemporaryDir downloads;
    QStringList opened;
};

} // namespace orv::test
