#pragma once

namespace orv {

// Walks JSON text byte by byte without parsing it: strings and their escapes are stepped over, and
// the nesting depth follows the brackets outside them. Used to judge untrusted text (how deep it
// nests, where an array's elements end) before anything is built from it.
class JsonScan
{
public:
    // Takes the next byte; returns it when it is '[', '{', ']', '}' or ',' outside a string, else 0.
    // depth() already counts an opening bracket and no longer counts a closing one.
    char step(char c)
    {
        if (m_inString) {
            if (m_escaped)
                m_escaped = false;
            else if (c == '\\')
                m_escaped = true;
            else if (c == '"')
                m_inString = false;
            return 0;
        }
        switch (c) {
        case '"':
            m_inString = true;
            return 0;
        case '[':
        case '{':
            ++m_depth;
            return c;
        case ']':
        case '}':
            --m_depth;
            return c;
        case ',':
            return c;
        default:
            return 0;
        }
    }

    int depth() const { return m_depth; }

private:
    int m_depth = 0;
    bool m_inString = false;
    bool m_escaped = false;
};

} // namespace orv
