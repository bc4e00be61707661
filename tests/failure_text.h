// The text of the failure a call raises, for checking messages in full.
#pragma once

#include <exception>
#include <string>

// What `call` throws: a standard exception's description, or "text: " and a
// plain text message; "" when it returns normally.
template <class Call>
std::string failureText(Call call)
{
    try {
        call();
    } catch (const std::exception& e) {
        return e.what();
    } catch (const char* text) {
        return std::string("text: ") + text;
    }
    return "";
}
