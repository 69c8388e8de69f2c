#pragma once

#include <string_view>

// Every text of the program, in UTF-8, as each face shows it.
inline constexpr std::string_view window_title = "抽籤";
inline constexpr std::string_view range_prompt = "輸入抽籤範圍（例如：1-100）:";
inline constexpr std::string_view draw_button_text = "開始抽籤";
inline constexpr std::string_view invalid_range_message = "請輸入有效的數字範圍 (例如 1-100)";
inline constexpr std::string_view busy_text = "抽籤中...";
// Shown by the page where the browser cannot run the core.
inline constexpr std::string_view browser_too_old_message =
    "此瀏覽器版本過舊，無法抽籤。請更新瀏覽器。";
// The winner is announced as the prefix, the number in plain decimal, and the suffix.
inline constexpr std::string_view winner_prefix = "恭喜!被抽中的是: ";
inline constexpr std::string_view winner_suffix = "號";
