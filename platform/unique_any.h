// UniqueAny<T, Kind>: the one holder of an owned platform object that is not a COM reference
// (a BSTR, a heap block, a GDI+ object, a PROPVARIANT record). Each kind of object is one alias
// naming its Kind, a struct of static functions:
//
//   static void Close(T& value);      gives back what `value` holds (never called on T{})
//   static bool Holds(const T& value); for a record: whether it holds anything (a handle or
//                                     pointer holds nothing when null)
//   static T Make(Args...);           optional: makes a new one, T{} when refused; enables the
//                                     making constructor and Allocate(args...)
//
// T{} is the empty value (a null pointer, a VT_EMPTY record). put() closes what is held before
// handing out the address for an out-parameter; release() hands the object to the caller, who
// then owns it; reset() closes it now. Moves hand the object over; copies are forbidden.
#pragma once

#include <type_traits>
#include <utility>

template <class T, class Kind>
class UniqueAny {
  public:
    UniqueAny() = default;
    // Makes a new object with Kind::Make(args...); empty when that was refused.
    template <class... Args, class K = Kind, class = decltype(K::Make(std::declval<Args>()...))>
    explicit UniqueAny(Args&&... args) : value_(Kind::Make(std::forward<Args>(args)...)) {}
    ~UniqueAny() { reset(); }
    UniqueAny(const UniqueAny&) = delete;
    UniqueAny& operator=(const UniqueAny&) = delete;
    UniqueAny(UniqueAny&& other) noexcept : value_(other.release()) {}
    UniqueAny& operator=(UniqueAny&& other) noexcept {
        if (this != &other) {
            reset();
            value_ = other.release();
        }
        return *this;
    }

    // In place of what it held, a new object from Kind::Make(args...); false if refused.
    template <class... Args, class K = Kind, class = decltype(K::Make(std::declval<Args>()...))>
    bool Allocate(Args&&... args) {
        reset();
        value_ = Kind::Make(std::forward<Args>(args)...);
        return Holds(value_);
    }

    // A handle or pointer by value; a record such as PROPVARIANT by reference.
    std::conditional_t<std::is_scalar_v<T>, T, const T&> get() const { return value_; }
    explicit operator bool() const { return Holds(value_); }

    T* put() {
        reset();
        return &value_;
    }
    T release() { return std::exchange(value_, T{}); }
    void reset() {
        T value = release();
        if (Holds(value))
            Kind::Close(value);
    }

  private:
    template <class K, class = void>
    struct HasHolds : std::false_type {};
    template <class K>
    struct HasHolds<K, std::void_t<decltype(K::Holds(std::declval<const T&>()))>> : std::true_type {
    };

    // A handle or pointer holds nothing when null; a record says so through Kind::Holds.
    static bool Holds(const T& value) {
        if constexpr (HasHolds<Kind>::value) {
            return Kind::Holds(value);
        } else {
            static_assert(std::is_scalar_v<T>, "a record's Kind says what holds nothing");
            return value != T{};
        }
    }

    T value_{};
};
