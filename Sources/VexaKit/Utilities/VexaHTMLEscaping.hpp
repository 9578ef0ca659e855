// Text put into HTML as character data or a quoted attribute value: the five characters that
// could end either become entities, so untrusted text never becomes markup.
#pragma once

#include <string>
#include <string_view>

inline void vexaAppendHTMLEscaped(std::string& out, std::string_view text) {
    for (const char c : text) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            case '\'':
                out += "&#39;";
                break;
            default:
                out += c;
        }
    }
}

inline std::string vexaHTMLEscaped(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    vexaAppendHTMLEscaped(out, text);
    return out;
}
