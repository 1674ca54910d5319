#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "base/status.hpp"

namespace shell::bridge {

// The kinds a bound operation's parameters may have.
enum class ParamKind { Int64, Text };

// One decoded argument: an Int64 parameter holds int64_t, a Text parameter std::string.
using Argument = std::variant<int64_t, std::string>;

// What one run of an operation gives: its result as JSON text and the error text (empty
// when the call succeeded).
struct Outcome {
  std::string resultJson = "null";
  std::string error;
};

// A bound operation: its full name ("debt.Debt.CreateDebtItem"), its parameter kinds, the
// kind of its result for the description, and the call itself. `invoke` gets exactly one
// argument per parameter, each of its parameter's kind.
struct Operation {
  std::string fullName;
  std::vector<ParamKind> params;
  std::string resultKind;  // "" (nothing), "string", "error", "string,error" or an encoder's kind
  std::function<Outcome(std::vector<Argument>& args)> invoke;
};

// Turns a result type other than void, std::string, base::Status and base::StatusOr
// into JSON. Specialise it beside the type, e.g.
//   template <> struct ResultEncoder<std::vector<Thing>> {
//     static constexpr std::string_view kKind = "[]Thing";
//     static std::string Encode(const std::vector<Thing>& value);  // a JSON text
//   };
template <typename T>
struct ResultEncoder;

// The ordered table of bound operations. Filled once at start-up, then only read (from any
// thread: nothing in it changes after the bridge takes it).
//
//   BindingTable table;
//   table.Bind("debt", "Debt", service)
//       .Method("CreateDebtItem", &debt::Debt::CreateDebtItem)
//       .Method("RetrieveDebts", &debt::Debt::RetrieveDebts);
//
// The object must outlive every bridge built on the table.
class BindingTable {
 public:
  template <typename Object>
  class ObjectBinder;

  // Binds operations of `object` under "<nameSpace>.<typeName>.<method>".
  template <typename Object>
  ObjectBinder<Object> Bind(std::string nameSpace, std::string typeName, Object& object) {
    return ObjectBinder<Object>(*this, nameSpace + "." + typeName + ".", object);
  }

  // Throws std::invalid_argument for a name that is bound already or is not three
  // non-empty parts joined by ".".
  void Add(Operation operation);

  // nullptr when no operation has exactly this name.
  const Operation* Find(std::string_view fullName) const;

  // Operations ordered by full name.
  const std::map<std::string, Operation, std::less<>>& Operations() const { return operations_; }

  // {"<namespace>":{"<Type>":{"<Op>":{"name":"<full name>","params":[...],"results":[...]}}}}
  // with the parameter kinds "int64" and "string".
  std::string DescriptionJson() const;

 private:
  std::map<std::string, Operation, std::less<>> operations_;
};

namespace detail {

template <typename T>
struct ParamTraits;

template <>
struct ParamTraits<int64_t> {
  static constexpr ParamKind kKind = ParamKind::Int64;
  static int64_t Take(Argument& argument) { return std::get<int64_t>(argument); }
};

template <>
struct ParamTraits<std::string> {
  static constexpr ParamKind kKind = ParamKind::Text;
  static std::string Take(Argument& argument) { return std::move(std::get<std::string>(argument)); }
};

// A result text as a JSON string literal (invalid UTF-8 written as U+FFFD).
std::string EncodeText(std::string_view text);

// A failure's message, never empty, so that a failure cannot settle as a success.
std::string FailureText(const base::Status& status);

template <typename Result>
struct ResultTraits {
  static constexpr std::string_view kKind = ResultEncoder<Result>::kKind;
  static Outcome ToOutcome(const Result& value) { return {ResultEncoder<Result>::Encode(value), {}}; }
};

template <>
struct ResultTraits<std::string> {
  static constexpr std::string_view kKind = "string";
  static Outcome ToOutcome(const std::string& value) { return {EncodeText(value), {}}; }
};

template <>
struct ResultTraits<base::Status> {
  static constexpr std::string_view kKind = "error";
  static Outcome ToOutcome(const base::Status& status) {
    return {"null", status.ok() ? std::string() : FailureText(status)};
  }
};

// A value or a failure: the call settles with the value or is rejected with the failure.
template <typename Value>
struct ResultTraits<base::StatusOr<Value>> {
  static constexpr std::string_view kKind = ResultTraits<Value>::kKind;
  static Outcome ToOutcome(const base::StatusOr<Value>& result) {
    if (!result.ok()) return {"null", FailureText(result.status())};
    return ResultTraits<Value>::ToOutcome(result.value());
  }
};

// A text or a failure, as a (string, error) pair: the text is the result only on success.
template <>
struct ResultTraits<std::pair<std::string, base::Status>> {
  static constexpr std::string_view kKind = "string,error";
  static Outcome ToOutcome(const std::pair<std::string, base::Status>& value) {
    if (!value.second.ok()) return {"null", FailureText(value.second)};
    return {EncodeText(value.first), {}};
  }
};

template <typename Result, typename... Params, typename Function, size_t... Index>
Outcome Call(const Function& function, std::vector<Argument>& args, std::index_sequence<Index...>) {
  if constexpr (std::is_void_v<Result>) {
    function(ParamTraits<std::decay_t<Params>>::Take(args[Index])...);
    return {};
  } else {
    using Plain = std::decay_t<Result>;
    return ResultTraits<Plain>::ToOutcome(function(ParamTraits<std::decay_t<Params>>::Take(args[Index])...));
  }
}

template <typename Result>
std::string ResultKind() {
  if constexpr (std::is_void_v<Result>) return "";
  else return std::string(ResultTraits<std::decay_t<Result>>::kKind);
}

}  // namespace detail

template <typename Object>
class BindingTable::ObjectBinder {
 public:
  ObjectBinder(BindingTable& table, std::string prefix, Object& object)
      : table_(table), prefix_(std::move(prefix)), object_(object) {}

  template <typename Result, typename... Params>
  ObjectBinder& Method(std::string_view name, Result (Object::*method)(Params...)) {
    return Add<Result, Params...>(name, [object = &object_, method](Params... args) -> Result {
      return (object->*method)(std::forward<Params>(args)...);
    });
  }

  template <typename Result, typename... Params>
  ObjectBinder& Method(std::string_view name, Result (Object::*method)(Params...) const) {
    return Add<Result, Params...>(name, [object = &object_, method](Params... args) -> Result {
      return (object->*method)(std::forward<Params>(args)...);
    });
  }

 private:
  template <typename Result, typename... Params, typename Function>
  ObjectBinder& Add(std::string_view name, Function function) {
    table_.Add(Operation{
        prefix_ + std::string(name),
        {detail::ParamTraits<std::decay_t<Params>>::kKind...},
        detail::ResultKind<Result>(),
        [function](std::vector<Argument>& args) {
          return detail::Call<Result, Params...>(function, args, std::index_sequence_for<Params...>{});
        }});
    return *this;
  }

  BindingTable& table_;
  std::string prefix_;
  Object& object_;
};

}  // namespace shell::bridge
