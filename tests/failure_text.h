// The text of the failure a call raises, for checking messages in full.
#pragma once

#include <exception>
#include <string>

// What `call` throws: a standard exception's description or a plain text
// message; "<no failure>" when it returns normally.
template <class Call>
std::string failureText(Call call)
{
    try {
        call();
    } catch (const std::exception& e) {
        return e.what();
    } catch (const char* text) {
        return text;
    }
    return "<no failure>";
}
