#pragma once

#include "l10n/tr.h"

#include <QString>

#include <string_view>

namespace orv {

enum class AppLang;

// A text a server writes into a record in no language: a text key of our tables and its parameters,
// made words in the reader's language each time it is shown, so an entry booked on an Uzbek screen
// reads in Russian on a Russian one. On the wire it is an ordinary string ("orv-text:" then the key,
// then "?name=value&…" with the values percent-encoded), so a server that writes plain words stays
// understood: a plain text is shown as it stands.

// The coded form of a key and its parameters. A parameter may itself be a coded text (a month's
// name); it is made words with the text around it.
QString codedText(std::string_view key, const TrParams &params = {});

// What a server's text shows as in the active language: a coded text becomes the words of its key;
// anything else (a name, a comment someone typed, a coded text naming a key the tables lack) is
// returned as it stands.
QString readableText(const QString &text);

// The same in a given language rather than the active one.
QString readableTextIn(AppLang lang, const QString &text);

// Whether the text is in the coded form and names a key of the tables.
bool isCodedText(const QString &text);

} // namespace orv
