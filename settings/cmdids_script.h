// Command ids of keyboard macros, the command history and scripts: running, stepping
// and the registered scripts of all types and of the current type.
// Rows of the command catalogue share their numbers with menus, key maps, their files,
// handlers and runCommand calls; rows that share a number share one constant.
#pragma once

// clang-format off
enum : int {
    // 13. マクロ・スクリプト
    ID_MACRO_RECORD = 32894,  // "キーボードマクロ記録開始・終了"
    ID_MACRO_PLAY = 32895,  // "キーボードマクロ実行"
    ID_DYNAMIC_MACRO = 33065,  // "ダイナミックマクロ実行"
    ID_MACRO_TO_SCRIPT = 33319,  // "キーボードマクロ→スクリプト変換"
    ID_COMMAND_HISTORY = 33318,  // "コマンド履歴..."
    ID_SCRIPT_RUN_DOCUMENT = 33172,  // "現文書をスクリプトとして実行"
    ID_SCRIPT_RUN_FILE = 33180,  // "スクリプトファイルを指定して実行"
    ID_SCRIPT_PAUSE = 33176,  // "一旦停止"
    ID_SCRIPT_STOP = 33419,  // "実行終了"
    ID_SCRIPT_STEP = 33178,  // "ステップ実行"
    ID_SCRIPT_STEP_IN = 33179,  // "ステップイン実行"
    ID_SCRIPT_STEP_OUT = 33181,  // "関数からリターンするまで実行"
    ID_SCRIPT_RUN_TO_CURSOR = 33182,  // "カーソル行直前まで実行"
    ID_SCRIPT_EVALUATE = 33183,  // "ZunoScript の式として評価"
    ID_SCRIPT_REGISTER = 33185,  // "スクリプト登録"
    ID_SCRIPT_REGISTER_TYPE = 33186,  // "タイプ別スクリプト登録"
    ID_SCRIPT_1 = 33187,  // "スクリプト１"
    ID_SCRIPT_2 = 33188,  // "スクリプト２"
    ID_SCRIPT_3 = 33189,  // "スクリプト３"
    ID_SCRIPT_4 = 33190,  // "スクリプト４"
    ID_SCRIPT_5 = 33191,  // "スクリプト５"
    ID_SCRIPT_6 = 33192,  // "スクリプト６"
    ID_SCRIPT_7 = 33193,  // "スクリプト７"
    ID_SCRIPT_8 = 33194,  // "スクリプト８"
    ID_SCRIPT_9 = 33195,  // "スクリプト９"
    ID_SCRIPT_10 = 33196,  // "スクリプト１０"
    ID_TYPE_SCRIPT_1 = 33197,  // "タイプ別スクリプト１"
    ID_TYPE_SCRIPT_2 = 33198,  // "タイプ別スクリプト２"
    ID_TYPE_SCRIPT_3 = 33199,  // "タイプ別スクリプト３"
    ID_TYPE_SCRIPT_4 = 33200,  // "タイプ別スクリプト４"
    ID_TYPE_SCRIPT_5 = 33201,  // "タイプ別スクリプト５"
    ID_TYPE_SCRIPT_6 = 33202,  // "タイプ別スクリプト６"
    ID_TYPE_SCRIPT_7 = 33203,  // "タイプ別スクリプト７"
    ID_TYPE_SCRIPT_8 = 33204,  // "タイプ別スクリプト８"
    ID_TYPE_SCRIPT_9 = 33205,  // "タイプ別スクリプト９"
    ID_TYPE_SCRIPT_10 = 33206,  // "タイプ別スクリプト１０"
};
// clang-format on
