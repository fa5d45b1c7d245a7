/*
 * Maps a session error code to the text shown for it.
 */
#include "net/net_error.h"

const char16_t* netErrorText(uint32_t code) {
    static const char16_t* const kTexts[] = {
        u"",
        u"ユーザーからキャンセルされました",
        u"ソケットの作成に失敗しました",
        u"対戦相手の待ち受けに失敗しました",
        u"対戦相手への接続に失敗しました",
        u"ネットワークが切断されました",
        u"メモリ不足です",
        u"不正な接続です",
        u"バージョンが違います",
        u"プロトコルが異常です",
    };
    // The table covers codes 0 to 9 in enum order, so 10 (a thread's fatal report) and anything
    // above it get the generic text.
    if (code < sizeof kTexts / sizeof kTexts[0]) return kTexts[code];
    return u"エラーが発生しました";
}
