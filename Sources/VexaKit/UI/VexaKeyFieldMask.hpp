// The API key and token fields hold only a mask of what was typed, one mask character per
// character: accessibility clients read a field's text whatever its echo mode, so the secret
// itself stays in the view state. Used by the settings sheet, the AI settings card, the wallet
// card and the credits sign-in block.
#pragma once

#include <QString>

inline constexpr QChar kKeyFieldMaskCharacter = u'\u2022';

QString keyFieldMask(const QString& key);

// The key after one edit of its field: `shown` is the field's text after the edit (the mask
// with the typed, pasted or deleted text in place) and `cursor` its cursor, which ends every
// edit, so what follows the cursor is the key's unchanged end.
QString applyKeyFieldEdit(const QString& key, const QString& shown, qsizetype cursor);
