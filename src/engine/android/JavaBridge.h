// The bridge to the Java side of the platform (the Android app's VM; on the
// desktop, a JVM started in process): classes by name, their static fields,
// static and instance methods called by name with int, bool, string and
// object arguments, and proxies that implement a Java interface by name and
// forward its calls to C++. Methods are found by name and argument kinds, as
// reflection would, and remembered. Failures (no VM, a missing class or
// method, a Java exception) log one line and give a harmless default.
// Calls may come from any thread; proxy calls arrive on the caller's thread.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace dl {

class JavaObject;

// One argument or result crossing the bridge.
class JavaValue {
 public:
  enum class Kind { Null, Int, Bool, String, Object };
  JavaValue() = default;
  JavaValue(int v) : kind_(Kind::Int), int_(v) {}  // NOLINT: values convert on purpose
  JavaValue(bool v) : kind_(Kind::Bool), bool_(v) {}
  JavaValue(const char* v) : kind_(Kind::String), string_(v ? v : "") {}
  JavaValue(std::string v) : kind_(Kind::String), string_(std::move(v)) {}
  JavaValue(const JavaObject& o);

  Kind kind() const { return kind_; }
  int AsInt() const { return kind_ == Kind::Int ? int_ : 0; }
  bool AsBool() const { return kind_ == Kind::Bool && bool_; }
  const std::string& AsString() const { return string_; }
  JavaObject AsObject() const;  // invalid unless an object
  const std::shared_ptr<void>& object() const { return object_; }  // a global reference

 private:
  friend class JavaBridge;
  Kind kind_ = Kind::Null;
  int int_ = 0;
  bool bool_ = false;
  std::string string_;
  std::shared_ptr<void> object_;
};

// A Java object (a global reference, released with the last copy).
class JavaObject {
 public:
  JavaObject() = default;
  bool valid() const { return ref_ != nullptr; }
  // Calls an instance method; the result's kind follows the method's type.
  JavaValue Call(const std::string& method, const std::vector<JavaValue>& args = {}) const;
  const std::shared_ptr<void>& ref() const { return ref_; }

 private:
  friend class JavaBridge;
  friend class JavaBridgeAccess;
  friend class JavaClass;
  friend class JavaValue;
  explicit JavaObject(std::shared_ptr<void> ref) : ref_(std::move(ref)) {}
  std::shared_ptr<void> ref_;
};

// A Java class by its fully qualified name ("com.example.Lib").
class JavaClass {
 public:
  explicit JavaClass(const std::string& name);
  bool valid() const { return ref_ != nullptr; }
  const std::string& name() const { return name_; }
  JavaObject GetStaticObject(const std::string& field) const;
  int GetStaticInt(const std::string& field) const;
  JavaValue CallStatic(const std::string& method, const std::vector<JavaValue>& args = {}) const;

 private:
  std::string name_;
  std::shared_ptr<void> ref_;
};

// An object implementing the Java interface `interfaceName` whose every call
// runs `handler` with the method's name and its arguments. The proxy stays
// usable on the Java side after this object is gone, answering nothing; the
// destructor waits for calls already inside the handler on other threads, so
// what the handler reaches may go right after it.
class JavaProxy {
 public:
  using Handler = std::function<void(const std::string& method, const std::vector<JavaValue>& args)>;
  JavaProxy(const std::string& interfaceName, Handler handler);
  ~JavaProxy();
  JavaProxy(const JavaProxy&) = delete;
  JavaProxy& operator=(const JavaProxy&) = delete;
  const JavaObject& object() const { return object_; }

 private:
  int64_t id_ = 0;
  JavaObject object_;
};

// The virtual machine: started once per process (a JVM cannot be restarted).
class JavaBridge {
 public:
  struct Options {
    std::string library;                 // libjvm path ("" : JAVA_HOME, then the usual places)
    std::string classPath;               // jars and folders, ':'-separated
    std::vector<std::string> vmOptions;  // "-Xmx32m", "-Dkey=value", ...
  };
  // Starts the VM (blocking); false with `error` saying why. Again: the first result.
  static bool Start(const Options& options, std::string& error);
  // Starts it on a thread of its own; `done` runs there with the result.
  static void StartAsync(Options options, std::function<void(bool ok, const std::string& error)> done);
  static bool running();
  // The C++ side of the creatives Java libraries ask the game to draw
  // (network, product, seconds on screen). Called on the library's thread.
  // seconds < 0: the network's banner went down.
  using CreativeHook = std::function<void(const std::string& network, int product, float seconds)>;
  static void SetCreativeHook(CreativeHook hook);
};

}  // namespace dl
