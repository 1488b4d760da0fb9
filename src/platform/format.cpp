#include "platform/format.h"

#include <cstring>

namespace
{

constexpr char kHexUpper[] = "0123456789ABCDEF";
constexpr char kHexLower[] = "0123456789abcdef";

// Widths and precisions saturate here: a format cannot make the counters overflow.
constexpr int kMaxWidth = 0x7FFFFFF;
// Decimals of %f beyond what a double carries are written as zeros.
constexpr int kMaxExactDecimals = 17;

// Where the characters go. The unbounded sink trusts the caller's buffer; the bounded one stops at
// its last byte and remembers that it cut.
class UnboundedSink
{
public:
    explicit UnboundedSink(char* buffer) : start_(buffer), at_(buffer) {}

    void Put(char c) { *at_++ = c; }
    void Write(const char* text, std::size_t n)
    {
        std::memcpy(at_, text, n);
        at_ += n;
    }
    void Fill(char c, std::size_t n)
    {
        std::memset(at_, c, n);
        at_ += n;
    }
    bool Cut() const { return false; }
    int Finish()
    {
        *at_ = '\0';
        return static_cast<int>(at_ - start_);
    }

private:
    char* start_;
    char* at_;
};

class BoundedSink
{
public:
    BoundedSink(char* buffer, std::size_t size)
        : start_(buffer), at_(buffer), room_(size > 0 ? size - 1 : 0), empty_(size == 0)
    {
    }

    void Put(char c)
    {
        if (room_ == 0)
        {
            cut_ = true;
            return;
        }
        *at_++ = c;
        --room_;
    }
    void Write(const char* text, std::size_t n)
    {
        if (n > room_)
        {
            n = room_;
            cut_ = true;
        }
        std::memcpy(at_, text, n);
        at_ += n;
        room_ -= n;
    }
    void Fill(char c, std::size_t n)
    {
        if (n > room_)
        {
            n = room_;
            cut_ = true;
        }
        std::memset(at_, c, n);
        at_ += n;
        room_ -= n;
    }
    bool Cut() const { return cut_; }
    int Finish()
    {
        if (!empty_)
            *at_ = '\0';
        return cut_ ? -1 : static_cast<int>(at_ - start_);
    }

private:
    char* start_;
    char* at_;
    std::size_t room_;
    bool empty_;
    bool cut_ = false;
};

enum class Length
{
    Byte,
    Short,
    Default,
    Long,
    LongLong
};

struct Spec
{
    bool left = false;
    bool zero = false;
    int width = 0;
    int precision = 3;
    Length length = Length::Default;
};

int Saturate(long long value)
{
    return value > kMaxWidth ? kMaxWidth : static_cast<int>(value);
}

// Lays out sign + body (+ trailing zeros) in the field: pads in front (zeros after the sign) or behind.
template <typename Sink>
void EmitField(Sink& out, const Spec& spec, bool negative, const char* body, std::size_t bodyLength,
               std::size_t trailingZeros = 0, bool allowZeroPad = true)
{
    std::size_t length = bodyLength + trailingZeros + (negative ? 1 : 0);
    std::size_t pad = static_cast<std::size_t>(spec.width) > length ? spec.width - length : 0;
    if (!spec.left)
    {
        if (spec.zero && allowZeroPad)
        {
            if (negative)
                out.Put('-');
            out.Fill('0', pad);
            negative = false;
        }
        else
            out.Fill(' ', pad);
        pad = 0;
    }
    if (negative)
        out.Put('-');
    out.Write(body, bodyLength);
    out.Fill('0', trailingZeros);
    out.Fill(' ', pad);
}

// Turns least-significant-first digits into reading order at the end of `text`; returns the start.
char* Reverse(const char* digits, int count, char* textEnd)
{
    char* p = textEnd;
    for (int i = 0; i < count; ++i)
        *--p = digits[i];
    return p;
}

// Decimal digits of a double of at least 2^63 (always a whole number): the 53-bit mantissa doubled
// once per exponent step in a decimal digit array. Rare, so simplicity beats speed.
int BigWholeDigits(double magnitude, char* digits, int capacity)
{
    std::uint64_t bits;
    std::memcpy(&bits, &magnitude, sizeof bits);
    int exponent = static_cast<int>((bits >> 52) & 0x7FF) - 1075;
    std::uint64_t mantissa = (bits & ((std::uint64_t{1} << 52) - 1)) | (std::uint64_t{1} << 52);
    int count = 0;
    while (mantissa != 0)
    {
        digits[count++] = static_cast<char>(mantissa % 10);
        mantissa /= 10;
    }
    for (int step = 0; step < exponent; ++step)
    {
        int carry = 0;
        for (int i = 0; i < count; ++i)
        {
            int d = digits[i] * 2 + carry;
            carry = d >= 10;
            digits[i] = static_cast<char>(d - (carry ? 10 : 0));
        }
        if (carry && count < capacity)
            digits[count++] = 1;
    }
    for (int i = 0; i < count; ++i)
        digits[i] = static_cast<char>('0' + digits[i]);
    return count;
}

template <typename Sink>
void EmitFloat(Sink& out, const Spec& spec, double value)
{
    std::uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    bool signBit = (bits >> 63) != 0;
    if (((bits >> 52) & 0x7FF) == 0x7FF)
    {
        bool isNan = (bits & ((std::uint64_t{1} << 52) - 1)) != 0;
        EmitField(out, spec, signBit, isNan ? "nan" : "inf", 3, 0, false);
        return;
    }

    bool negative = value < 0;
    double magnitude = negative ? -value : value;
    int precision = spec.precision;
    int exact = precision < kMaxExactDecimals ? precision : kMaxExactDecimals;

    // Scratch: up to 309 whole digits, '.', up to 17 exact decimals; the rest are zero fills.
    char text[360];
    char* end = text + sizeof text;
    char* p = end;
    char scratch[kDigitsScratchSize];
    std::uint64_t fractionDigits = 0;
    bool anyDigit;

    if (magnitude < 9223372036854775808.0)
    {
        std::uint64_t whole = static_cast<std::uint64_t>(magnitude);
        double fraction = magnitude - static_cast<double>(whole);
        double scale = 1.0;
        for (int i = 0; i < exact; ++i)
            scale *= 10.0;
        fractionDigits = static_cast<std::uint64_t>(fraction * scale + 0.5);
        if (fractionDigits == static_cast<std::uint64_t>(scale + 0.5))
        {
            whole += 1;
            fractionDigits = 0;
        }
        if (exact > 0)
        {
            int n = Digits_Dec64Unsigned(fractionDigits, scratch);
            p = Reverse(scratch, n, p);
            while (end - p < exact)
                *--p = '0';
        }
        if (precision > 0)
            *--p = '.';
        int n = Digits_Dec64Unsigned(whole, scratch);
        p = Reverse(scratch, n, p);
        anyDigit = whole != 0 || fractionDigits != 0;
    }
    else
    {
        // Whole numbers only: the decimals are all zero.
        if (precision > 0)
        {
            p -= exact;
            std::memset(p, '0', exact);
            *--p = '.';
        }
        char digits[320];
        int n = BigWholeDigits(magnitude, digits, sizeof digits);
        p = Reverse(digits, n, p);
        anyDigit = true;
    }

    std::size_t zeros = static_cast<std::size_t>(precision - exact);
    EmitField(out, spec, negative && anyDigit, p, static_cast<std::size_t>(end - p), zeros);
}

template <typename Sink>
int FormatInto(Sink& out, const char* format, va_list args)
{
    const char* f = format;
    for (;;)
    {
        // Copy the plain run up to the next '%' in one piece.
        const char* run = f;
        while (*f != '\0' && *f != '%')
            ++f;
        if (f != run)
            out.Write(run, static_cast<std::size_t>(f - run));
        if (*f == '\0' || out.Cut())
            break;
        ++f;

        Spec spec;
        char c = *f++;
        if (c == '-')
        {
            spec.left = true;
            c = *f++;
        }
        if (c == '0')
        {
            spec.zero = true;
            c = *f++;
        }
        for (;;)
        {
            if (c >= '0' && c <= '9')
                spec.width = Saturate(static_cast<long long>(spec.width) * 10 + (c - '0'));
            else if (c == '*')
            {
                int w = va_arg(args, int);
                if (w < 0)
                {
                    spec.left = true;
                    spec.width = Saturate(-static_cast<long long>(w));
                }
                else
                    spec.width = w > kMaxWidth ? kMaxWidth : w;
            }
            else
                break;
            c = *f++;
        }
        if (c == '.')
        {
            spec.precision = 0;
            c = *f++;
            while (c >= '0' && c <= '9')
            {
                spec.precision = Saturate(static_cast<long long>(spec.precision) * 10 + (c - '0'));
                c = *f++;
            }
        }
        if (c == 'h')
        {
            c = *f++;
            spec.length = Length::Short;
            if (c == 'h')
            {
                spec.length = Length::Byte;
                c = *f++;
            }
        }
        else if (c == 'l')
        {
            c = *f++;
            spec.length = Length::Long;
            if (c == 'l')
            {
                spec.length = Length::LongLong;
                c = *f++;
            }
        }

        char scratch[kDigitsScratchSize];
        char text[kDigitsScratchSize];
        switch (c)
        {
        case '\0':
            // The format ended inside a conversion: the output ends here.
            return out.Finish();
        case 'd':
        case 'i':
        {
            std::int64_t v;
            switch (spec.length)
            {
            case Length::Byte:
                v = static_cast<std::int8_t>(va_arg(args, int));
                break;
            case Length::Short:
                v = static_cast<std::int16_t>(va_arg(args, int));
                break;
            case Length::Long:
                v = static_cast<std::int32_t>(va_arg(args, long));
                break;
            case Length::LongLong:
                v = va_arg(args, long long);
                break;
            default:
                v = va_arg(args, int);
                break;
            }
            bool negative = v < 0;
            std::uint64_t magnitude = negative ? 0 - static_cast<std::uint64_t>(v) : static_cast<std::uint64_t>(v);
            int n = Digits_Dec64Unsigned(magnitude, scratch);
            char* body = Reverse(scratch, n, text + sizeof text);
            EmitField(out, spec, negative, body, static_cast<std::size_t>(n));
            break;
        }
        case 'u':
        case 'x':
        case 'X':
        case 'p':
        {
            std::uint64_t v;
            if (c == 'p' && spec.length == Length::Default)
                v = reinterpret_cast<std::uintptr_t>(va_arg(args, void*));
            else
            {
                switch (spec.length)
                {
                case Length::Byte:
                    v = static_cast<std::uint8_t>(va_arg(args, unsigned));
                    break;
                case Length::Short:
                    v = static_cast<std::uint16_t>(va_arg(args, unsigned));
                    break;
                case Length::Long:
                    v = static_cast<std::uint32_t>(va_arg(args, unsigned long));
                    break;
                case Length::LongLong:
                    v = va_arg(args, unsigned long long);
                    break;
                default:
                    v = va_arg(args, unsigned);
                    break;
                }
            }
            int n = c == 'u'   ? Digits_Dec64Unsigned(v, scratch)
                    : c == 'x' ? Digits_Hex64Lower(v, scratch)
                               : Digits_Hex64Upper(v, scratch);
            char* body = Reverse(scratch, n, text + sizeof text);
            EmitField(out, spec, false, body, static_cast<std::size_t>(n));
            break;
        }
        case 's':
        {
            const char* s = va_arg(args, const char*);
            if (s == nullptr)
                s = "(null)";
            EmitField(out, spec, false, s, std::strlen(s));
            break;
        }
        case 'c':
            out.Put(static_cast<char>(va_arg(args, int)));
            break;
        case 'f':
            EmitFloat(out, spec, va_arg(args, double));
            break;
        case '%':
            out.Put('%');
            break;
        default:
            // Unknown conversion: it and its flags, width and precision print nothing.
            break;
        }
    }
    return out.Finish();
}

template <typename Unsigned>
int HexDigits(Unsigned value, char* scratch, const char* alphabet)
{
    int n = 0;
    do
    {
        scratch[n++] = alphabet[value & 15];
        value >>= 4;
    } while (value != 0);
    return n;
}

template <typename Unsigned>
int DecimalDigits(Unsigned value, char* scratch)
{
    int n = 0;
    do
    {
        scratch[n++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value != 0);
    return n;
}

} // namespace

int Format_Bounded(char* buffer, std::size_t size, const char* format, va_list args)
{
    BoundedSink out(buffer, size);
    return FormatInto(out, format, args);
}

int Format_BoundedArgs(char* buffer, std::size_t size, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    int n = Format_Bounded(buffer, size, format, args);
    va_end(args);
    return n;
}

int Format_Unbounded(char* buffer, const char* format, va_list args)
{
    UnboundedSink out(buffer);
    return FormatInto(out, format, args);
}

int Str_Format(char* buffer, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    int n = Format_Unbounded(buffer, format, args);
    va_end(args);
    return n;
}

int Digits_Hex64Upper(std::uint64_t value, char* scratch)
{
    return HexDigits(value, scratch, kHexUpper);
}

int Digits_Hex64Lower(std::uint64_t value, char* scratch)
{
    return HexDigits(value, scratch, kHexLower);
}

int Digits_Hex32Upper(std::uint32_t value, char* scratch)
{
    return HexDigits(value, scratch, kHexUpper);
}

int Digits_Hex32Lower(std::uint32_t value, char* scratch)
{
    return HexDigits(value, scratch, kHexLower);
}

int Digits_Dec64Unsigned(std::uint64_t value, char* scratch)
{
    // 32-bit division is much cheaper; most values fit.
    if (value <= 0xFFFFFFFFu)
        return DecimalDigits(static_cast<std::uint32_t>(value), scratch);
    return DecimalDigits(value, scratch);
}

int Digits_Dec64Signed(std::int64_t value, char* scratch)
{
    if (value >= 0)
        return Digits_Dec64Unsigned(static_cast<std::uint64_t>(value), scratch);
    int n = Digits_Dec64Unsigned(0 - static_cast<std::uint64_t>(value), scratch);
    scratch[n++] = '-';
    return n;
}

int Digits_Dec32Unsigned(std::uint32_t value, char* scratch)
{
    return DecimalDigits(value, scratch);
}

int Digits_Dec32Signed(std::int32_t value, char* scratch)
{
    // -2147483648 has no positive 32-bit twin.
    return Digits_Dec64Signed(value, scratch);
}
