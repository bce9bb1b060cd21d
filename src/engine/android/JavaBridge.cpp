/*
 * Lets C++ call Java in-process and lets Java call back. Start loads a JVM library, caches the
 * reflection types and registers the native callbacks; until that has worked, calls log a warning
 * or return empty values. A call takes the thread's environment from Env, finds the method by name
 * and argument kinds through reflection, remembers it in the shared state, then converts arguments
 * and result. Java exceptions are logged and cleared at each step, so callers see an empty value.
 * In the other direction, a Java proxy carries a number that NativeInvoke looks up to reach the
 * C++ handler.
 */
#include "engine/android/JavaBridge.h"

#include <dlfcn.h>
#include <jni.h>

#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <map>
#include <mutex>
#include <thread>
#include <unordered_map>

#include "engine/core/Log.h"

namespace dl {

// =============================================================================
// [SECTION] The VM and its threads
// =============================================================================

namespace {

JavaVM* gVm = nullptr;
std::mutex gStartMutex;
// Tells "not tried yet" from "tried and failed": after the first attempt gStartOk and gStartError
// hold its outcome for good.
bool gStartTried = false;
bool gStartOk = false;
std::string gStartError;
std::atomic<bool> gExiting{false};  // the process is ending: leave references alone


// The calling thread's environment; threads the VM has not seen are attached
// as daemons, so they never hold the process open.
JNIEnv* Env() {
  if (!gVm || gExiting) return nullptr;
  JNIEnv* env = nullptr;
  const jint rc = gVm->GetEnv(reinterpret_cast<void**>(&env), JNI_VERSION_1_8);
  if (rc == JNI_OK) return env;
  // Only a detached thread can be helped by attaching. Any other code, such as an unsupported
  // version, counts as no environment.
  if (rc != JNI_EDETACHED) return nullptr;
  JavaVMAttachArgs args{JNI_VERSION_1_8, const_cast<char*>("driftline-native"), nullptr};
  if (gVm->AttachCurrentThreadAsDaemon(reinterpret_cast<void**>(&env), &args) != JNI_OK) return nullptr;
  return env;
}

// Takes over the local reference: it is deleted here and the caller must not use it again. The
// last holder may let go on any thread, so the deleter asks Env for that thread's own environment;
// without one, as during exit, the global reference is simply left. Null gives an empty pointer.
std::shared_ptr<void> Global(JNIEnv* env, jobject local) {
  if (!local) return {};
  jobject global = env->NewGlobalRef(local);
  env->DeleteLocalRef(local);
  return std::shared_ptr<void>(global, [](void* p) {
    if (JNIEnv* e = Env()) e->DeleteGlobalRef(static_cast<jobject>(p));
  });
}

// Copies the text and releases Java's buffer, but leaves the string reference itself to the
// caller. Null becomes "".
std::string FromJava(JNIEnv* env, jstring s) {
  if (!s) return {};
  const char* chars = env->GetStringUTFChars(s, nullptr);
  std::string out = chars ? chars : "";
  if (chars) env->ReleaseStringUTFChars(s, chars);
  return out;
}

// Runs Java code (toString) on the throwable, so the caller must have cleared the pending
// exception first. If toString itself throws, that second exception is cleared too and the text
// comes out empty.
std::string Describe(JNIEnv* env, jthrowable t) {
  jclass cls = env->GetObjectClass(t);
  jmethodID toString = env->GetMethodID(cls, "toString", "()Ljava/lang/String;");
  env->DeleteLocalRef(cls);
  if (!toString) {
    env->ExceptionClear();
    return "a Java exception";
  }
  auto text = static_cast<jstring>(env->CallObjectMethod(t, toString));
  env->ExceptionClear();
  std::string out = FromJava(env, text);
  if (text) env->DeleteLocalRef(text);
  return out;
}

// False (with one log line) when the last call threw; the exception is cleared.
bool Ok(JNIEnv* env, const std::string& what) {
  if (!env->ExceptionCheck()) return true;
  jthrowable t = env->ExceptionOccurred();
  // JNI allows hardly any calls while an exception is pending, so it is cleared before Describe
  // looks up and calls toString. The local reference `t` keeps the throwable alive meanwhile.
  env->ExceptionClear();
  Log::Warn("java bridge: %s: %s", what.c_str(), Describe(env, t).c_str());
  env->DeleteLocalRef(t);
  return false;
}

// FindClass wants slashes where Java source has dots: "java.lang.String" becomes
// "java/lang/String".
std::string Slashed(std::string name) {
  for (char& c : name)
    if (c == '.') c = '/';
  return name;
}

// =============================================================================
// [SECTION] Methods by name and argument kinds
// =============================================================================

enum class Type : char { Void = 'V', Int = 'I', Bool = 'Z', String = 'S', Object = 'L', Other = '?' };

// A resolved method: its JNI id and the result type that tells Invoke which family of JNI call to
// use.
struct Method {
  jmethodID id = nullptr;
  Type result = Type::Void;
  std::vector<Type> params;
};

// Classes the lookup compares parameter types with (global references).
struct Types {
  jclass klass = nullptr, method = nullptr, string = nullptr, integer = nullptr, boolean = nullptr;
  jobject intType = nullptr, boolType = nullptr, voidType = nullptr;
  // These ids stay valid only while their classes are loaded, which the global class references
  // above ensure.
  jmethodID getMethods = nullptr, getName = nullptr, getParameterTypes = nullptr, getModifiers = nullptr,
            getReturnType = nullptr, isAssignableFrom = nullptr, isInstance = nullptr, isPrimitive = nullptr,
            intValue = nullptr, booleanValue = nullptr;
};
Types gTypes;

// The bridge's shared state lives as long as the process: objects that hold
// Java references (a process-wide client, say) may be destroyed after any
// static of this file, and must still find it.
struct Shared {
  std::mutex hookMutex;
  JavaBridge::CreativeHook creativeHook;
  std::mutex methodsMutex;
  // Lookup results by the key FindMethod builds. Entries are added and never erased, so pointers
  // to them stay good without the lock: an unordered_map does not move its elements when it grows.
  std::unordered_map<std::string, Method> methods;
  std::mutex proxyMutex;
  std::condition_variable proxyCallEnded;
  // A proxy's handler and the calls running in it (on Java's threads).
  struct ProxyEntry {
    JavaProxy::Handler handler;
    // Guarded by proxyMutex. A proxy's destructor waits on this count, so each increment needs its
    // matching decrement and notify.
    int calls = 0;
  };
  std::map<int64_t, std::shared_ptr<ProxyEntry>> proxies;
  // Raised before use, so the first proxy gets 1 and 0 can stand for "no proxy" in tCallingProxy.
  int64_t nextProxy = 0;
};

Shared& S() {
  static Shared* shared = new Shared();  // never destroyed, see Shared
  return *shared;
}

bool LoadTypes(JNIEnv* env) {
  auto cls = [&](const char* n) {
    jclass local = env->FindClass(n);
    if (!local) return static_cast<jclass>(nullptr);
    auto g = static_cast<jclass>(env->NewGlobalRef(local));
    env->DeleteLocalRef(local);
    return g;
  };
  // The class object of a primitive cannot be had from FindClass; it is the static TYPE field of
  // its box, so Integer.TYPE gives `int`.
  auto prim = [&](jclass box) {
    jfieldID f = env->GetStaticFieldID(box, "TYPE", "Ljava/lang/Class;");
    jobject local = f ? env->GetStaticObjectField(box, f) : nullptr;
    jobject g = local ? env->NewGlobalRef(local) : nullptr;
    if (local) env->DeleteLocalRef(local);
    return g;
  };
  Types& t = gTypes;
  t.klass = cls("java/lang/Class");
  t.method = cls("java/lang/reflect/Method");
  t.string = cls("java/lang/String");
  t.integer = cls("java/lang/Integer");
  t.boolean = cls("java/lang/Boolean");
  jclass voidBox = cls("java/lang/Void");
  if (!t.klass || !t.method || !t.string || !t.integer || !t.boolean || !voidBox) return false;
  t.intType = prim(t.integer);
  t.boolType = prim(t.boolean);
  t.voidType = prim(voidBox);
  t.getMethods = env->GetMethodID(t.klass, "getMethods", "()[Ljava/lang/reflect/Method;");
  t.getName = env->GetMethodID(t.method, "getName", "()Ljava/lang/String;");
  t.getParameterTypes = env->GetMethodID(t.method, "getParameterTypes", "()[Ljava/lang/Class;");
  t.getModifiers = env->GetMethodID(t.method, "getModifiers", "()I");
  t.getReturnType = env->GetMethodID(t.method, "getReturnType", "()Ljava/lang/Class;");
  t.isAssignableFrom = env->GetMethodID(t.klass, "isAssignableFrom", "(Ljava/lang/Class;)Z");
  t.isInstance = env->GetMethodID(t.klass, "isInstance", "(Ljava/lang/Object;)Z");
  t.isPrimitive = env->GetMethodID(t.klass, "isPrimitive", "()Z");
  t.intValue = env->GetMethodID(t.integer, "intValue", "()I");
  t.booleanValue = env->GetMethodID(t.boolean, "booleanValue", "()Z");
  return Ok(env, "loading the reflection types") && t.getMethods && t.intValue && t.booleanValue;
}

// Sorts a Java class into the kinds the bridge carries. The three known primitives are tested
// first, so the isPrimitive test catches only the rest: `long` or `float` gives Other, while
// arrays and boxed types such as Integer give Object.
Type TypeOf(JNIEnv* env, jobject cls) {
  if (env->IsSameObject(cls, gTypes.voidType)) return Type::Void;
  if (env->IsSameObject(cls, gTypes.intType)) return Type::Int;
  if (env->IsSameObject(cls, gTypes.boolType)) return Type::Bool;
  if (env->IsSameObject(cls, gTypes.string)) return Type::String;
  if (env->CallBooleanMethod(cls, gTypes.isPrimitive)) return Type::Other;
  return Type::Object;
}

// Decides whether one argument fits one parameter type. Numbers and flags need exactly `int` and
// `boolean`, so an int does not match `long` or `Integer`. A string also fits wider types such as
// CharSequence or Object, null fits whatever is not primitive, and an object must be an instance
// of the parameter's class.
bool Accepts(JNIEnv* env, jobject param, const JavaValue& arg) {
  switch (arg.kind()) {
    case JavaValue::Kind::Int: return env->IsSameObject(param, gTypes.intType);
    case JavaValue::Kind::Bool: return env->IsSameObject(param, gTypes.boolType);
    case JavaValue::Kind::String: return env->CallBooleanMethod(param, gTypes.isAssignableFrom, gTypes.string);
    case JavaValue::Kind::Null: return !env->CallBooleanMethod(param, gTypes.isPrimitive);
    case JavaValue::Kind::Object:
      return env->CallBooleanMethod(param, gTypes.isInstance, static_cast<jobject>(arg.object().get()));
  }
  return false;
}


// The string is indexed by the enum's numeric value, so its letters must stay in the same order as
// JavaValue::Kind.
char KindLetter(JavaValue::Kind k) { return "nibso"[static_cast<int>(k)]; }

// The public method `name` of `cls` taking these arguments, or nullptr.
const Method* FindMethod(JNIEnv* env, jclass cls, const std::string& className, const std::string& name,
                         const std::vector<JavaValue>& args, bool isStatic) {
  // A static call of `f` on class a.B with arguments of kinds 1 and 3 gives "a.B#f/is/s"; an
  // instance call without arguments gives "a.B#f//i".
  std::string key = className + "#" + name + "/";
  for (const JavaValue& a : args) key += KindLetter(a.kind());
  key += isStatic ? "/s" : "/i";
  {
    std::lock_guard<std::mutex> lock(S().methodsMutex);
    if (auto it = S().methods.find(key); it != S().methods.end()) return &it->second;
  }
  // Reflection runs with no lock held, as it is slow and calls into Java. getMethods returns the
  // public methods, inherited ones included. The loop stops at the first that fits, and Java
  // promises no order among them, so with several fitting overloads the choice is not fixed.
  auto methods = static_cast<jobjectArray>(env->CallObjectMethod(cls, gTypes.getMethods));
  if (!Ok(env, "listing the methods of " + className) || !methods) return nullptr;
  Method found;
  const jsize n = env->GetArrayLength(methods);
  for (jsize i = 0; i < n && !found.id; ++i) {
    jobject m = env->GetObjectArrayElement(methods, i);
    auto mname = static_cast<jstring>(env->CallObjectMethod(m, gTypes.getName));
    // Bit 0x0008 is Modifier.STATIC in Java's reflection API.
    const bool staticOne = (env->CallIntMethod(m, gTypes.getModifiers) & 0x0008) != 0;
    if (FromJava(env, mname) == name && staticOne == isStatic) {
      auto params = static_cast<jobjectArray>(env->CallObjectMethod(m, gTypes.getParameterTypes));
      if (params && env->GetArrayLength(params) == static_cast<jsize>(args.size())) {
        bool match = true;
        std::vector<Type> types;
        for (jsize p = 0; p < static_cast<jsize>(args.size()) && match; ++p) {
          jobject pt = env->GetObjectArrayElement(params, p);
          match = Accepts(env, pt, args[static_cast<size_t>(p)]);
          types.push_back(TypeOf(env, pt));
          env->DeleteLocalRef(pt);
        }
        if (match) {
          jobject rt = env->CallObjectMethod(m, gTypes.getReturnType);
          found.result = TypeOf(env, rt);
          env->DeleteLocalRef(rt);
          found.params = std::move(types);
          // Turns the reflected method into the id that JNI calls take; a non-null id also ends
          // the search.
          found.id = env->FromReflectedMethod(m);
        }
      }
      if (params) env->DeleteLocalRef(params);
    }
    if (mname) env->DeleteLocalRef(mname);
    // A class may have hundreds of methods, and a native thread's local references are not freed
    // until it detaches, so each round drops its own.
    env->DeleteLocalRef(m);
  }
  env->DeleteLocalRef(methods);
  if (!Ok(env, "looking up " + className + "." + name) || !found.id) {
    // A failed lookup is not remembered, so the same call searches and warns again next time.
    Log::Warn("java bridge: %s has no public %s method \"%s\" taking %zu such arguments", className.c_str(),
              isStatic ? "static" : "instance", name.c_str(), args.size());
    return nullptr;
  }
  std::lock_guard<std::mutex> lock(S().methodsMutex);
  // If another thread resolved the same key meanwhile, emplace keeps its entry and this result is
  // dropped; both threads get the same pointer.
  return &S().methods.emplace(key, std::move(found)).first->second;
}

// Gives the dotted name of the object's runtime class, which may be a subclass or an
// implementation of the type the caller has in mind.
std::string ClassNameOf(JNIEnv* env, jobject obj) {
  jclass cls = env->GetObjectClass(obj);
  jmethodID getName = env->GetMethodID(gTypes.klass, "getName", "()Ljava/lang/String;");
  auto n = static_cast<jstring>(env->CallObjectMethod(cls, getName));
  std::string out = FromJava(env, n);
  if (n) env->DeleteLocalRef(n);
  env->DeleteLocalRef(cls);
  return out;
}

}  // namespace

// A value from a Java object (boxed numbers and flags, strings, the rest as objects).
class JavaBridgeAccess {
 public:
  // Does not consume `o`; the caller still deletes it. That is why the last case makes a fresh
  // local reference: Wrap deletes the one it is given. Other boxes, such as Long, travel as plain
  // objects.
  static JavaValue FromObject(JNIEnv* env, jobject o) {
    if (!o) return {};
    if (env->IsInstanceOf(o, gTypes.integer)) return JavaValue(static_cast<int>(env->CallIntMethod(o, gTypes.intValue)));
    if (env->IsInstanceOf(o, gTypes.boolean)) return JavaValue(env->CallBooleanMethod(o, gTypes.booleanValue) != 0);
    if (env->IsInstanceOf(o, gTypes.string)) return JavaValue(FromJava(env, static_cast<jstring>(o)));
    return JavaValue(JavaBridgeAccess::Wrap(env, env->NewLocalRef(o)));
  }
  static JavaObject Wrap(JNIEnv* env, jobject local);
};

// An empty JavaObject is passed as Java null, so it matches any non-primitive parameter.
JavaValue::JavaValue(const JavaObject& o) : kind_(o.valid() ? Kind::Object : Kind::Null), object_(o.ref()) {}

JavaObject JavaValue::AsObject() const { return kind_ == Kind::Object ? JavaObject(object_) : JavaObject(); }

// =============================================================================
// [SECTION] Calls
// =============================================================================

namespace {

// Shared by instance and static calls: `target` is used only for the first and may be null for the
// second. A failed lookup, a thrown exception, a void method and a null result all return the same
// empty value, so callers can tell them apart only by the log.
JavaValue Invoke(JNIEnv* env, jobject target, jclass cls, const std::string& className, const std::string& name,
                 const std::vector<JavaValue>& args, bool isStatic) {
  const Method* m = FindMethod(env, cls, className, name, args, isStatic);
  if (!m) return {};
  std::vector<jvalue> jv(args.size());
  std::vector<jobject> locals;
  for (size_t i = 0; i < args.size(); ++i) {
    const JavaValue& a = args[i];
    switch (a.kind()) {
      case JavaValue::Kind::Int: jv[i].i = a.AsInt(); break;
      case JavaValue::Kind::Bool: jv[i].z = a.AsBool() ? JNI_TRUE : JNI_FALSE; break;
      case JavaValue::Kind::String:
        jv[i].l = env->NewStringUTF(a.AsString().c_str());
        // Only strings create new references here, so only they are deleted after the call.
        // Objects are passed by the global reference that `args` keeps alive throughout.
        locals.push_back(jv[i].l);
        break;
      case JavaValue::Kind::Object: jv[i].l = static_cast<jobject>(a.object().get()); break;
      case JavaValue::Kind::Null: jv[i].l = nullptr; break;
    }
  }
  JavaValue out;
  const std::string what = "calling " + className + "." + name;
  switch (m->result) {
    case Type::Void:
      isStatic ? env->CallStaticVoidMethodA(cls, m->id, jv.data()) : env->CallVoidMethodA(target, m->id, jv.data());
      break;
    case Type::Int: {
      const jint r = isStatic ? env->CallStaticIntMethodA(cls, m->id, jv.data())
                              : env->CallIntMethodA(target, m->id, jv.data());
      if (!env->ExceptionCheck()) out = JavaValue(static_cast<int>(r));
      break;
    }
    case Type::Bool: {
      const jboolean r = isStatic ? env->CallStaticBooleanMethodA(cls, m->id, jv.data())
                                  : env->CallBooleanMethodA(target, m->id, jv.data());
      if (!env->ExceptionCheck()) out = JavaValue(r != JNI_FALSE);
      break;
    }
    case Type::String:
    case Type::Object: {
      jobject r = isStatic ? env->CallStaticObjectMethodA(cls, m->id, jv.data())
                           : env->CallObjectMethodA(target, m->id, jv.data());
      // The exception test comes first because FromObject makes further JNI calls. An Integer or
      // Boolean result arrives here as an object and is unboxed there.
      if (!env->ExceptionCheck() && r) {
        out = JavaBridgeAccess::FromObject(env, r);
        env->DeleteLocalRef(r);
      }
      break;
    }
    case Type::Other:
      Log::Warn("java bridge: %s returns a type the bridge does not carry; the result is dropped", what.c_str());
      isStatic ? env->CallStaticVoidMethodA(cls, m->id, jv.data()) : env->CallVoidMethodA(target, m->id, jv.data());
      break;
  }
  for (jobject l : locals) env->DeleteLocalRef(l);
  if (!Ok(env, what)) return {};
  return out;
}

}  // namespace

JavaObject JavaBridgeAccess::Wrap(JNIEnv* env, jobject local) { return JavaObject(Global(env, local)); }

JavaValue JavaObject::Call(const std::string& method, const std::vector<JavaValue>& args) const {
  JNIEnv* env = Env();
  if (!env || !ref_) {
    Log::Warn("java bridge: \"%s\" called %s", method.c_str(), env ? "on no object" : "with no Java VM running");
    return {};
  }
  auto obj = static_cast<jobject>(ref_.get());
  jclass cls = env->GetObjectClass(obj);
  JavaValue out = Invoke(env, obj, cls, ClassNameOf(env, obj), method, args, false);
  env->DeleteLocalRef(cls);
  return out;
}

JavaClass::JavaClass(const std::string& name) : name_(name) {
  JNIEnv* env = Env();
  if (!env) {
    Log::Warn("java bridge: class %s asked for with no Java VM running", name.c_str());
    return;
  }
  // On a thread attached from C++, FindClass searches with the system class loader, so the class
  // must be on the class path given to Start. On failure ref_ stays empty and later calls on this
  // object return empty values.
  jclass local = env->FindClass(Slashed(name).c_str());
  if (!Ok(env, "finding class " + name) || !local) return;
  ref_ = Global(env, local);
}

JavaObject JavaClass::GetStaticObject(const std::string& field) const {
  JNIEnv* env = Env();
  if (!env || !ref_) return {};
  auto cls = static_cast<jclass>(ref_.get());
  // The field's type is whatever it declares: ask reflection for it.
  jmethodID getField = env->GetMethodID(gTypes.klass, "getField", "(Ljava/lang/String;)Ljava/lang/reflect/Field;");
  jstring jname = env->NewStringUTF(field.c_str());
  jobject f = env->CallObjectMethod(cls, getField, jname);
  env->DeleteLocalRef(jname);
  if (!Ok(env, "reading " + name_ + "." + field) || !f) return {};
  jfieldID id = env->FromReflectedField(f);
  env->DeleteLocalRef(f);
  // The value is handed back as an object without unboxing, unlike call results; a null field
  // gives an empty JavaObject.
  jobject value = env->GetStaticObjectField(cls, id);
  if (!Ok(env, "reading " + name_ + "." + field)) return {};
  return JavaBridgeAccess::Wrap(env, value);
}

// Matches only a field declared as primitive `int`. 0 is also the answer on failure, so a caller
// cannot tell it from a stored 0 except by the log.
int JavaClass::GetStaticInt(const std::string& field) const {
  JNIEnv* env = Env();
  if (!env || !ref_) return 0;
  auto cls = static_cast<jclass>(ref_.get());
  jfieldID id = env->GetStaticFieldID(cls, field.c_str(), "I");
  if (!Ok(env, "reading " + name_ + "." + field) || !id) return 0;
  return env->GetStaticIntField(cls, id);
}

JavaValue JavaClass::CallStatic(const std::string& method, const std::vector<JavaValue>& args) const {
  JNIEnv* env = Env();
  if (!env || !ref_) {
    Log::Warn("java bridge: %s.%s called with no %s", name_.c_str(), method.c_str(), env ? "class" : "Java VM running");
    return {};
  }
  return Invoke(env, nullptr, static_cast<jclass>(ref_.get()), name_, method, args, true);
}

// =============================================================================
// [SECTION] Proxies and the natives Java calls
// =============================================================================

namespace {


// The proxy whose handler this thread is inside (its own destruction from
// within a call must not wait for itself).
thread_local int64_t tCallingProxy = 0;

// Runs on whatever thread Java calls from. The entry is found and counted in one locked step, so a
// destructor either removes it first, and the call is ignored, or sees the count and waits. The
// handler runs without the lock and may therefore create or destroy proxies itself.
void JNICALL NativeInvoke(JNIEnv* env, jclass, jlong target, jstring method, jobjectArray args) {
  std::shared_ptr<Shared::ProxyEntry> entry;
  {
    std::lock_guard<std::mutex> lock(S().proxyMutex);
    if (auto it = S().proxies.find(target); it != S().proxies.end()) entry = it->second;
    if (entry) ++entry->calls;
  }
  if (!entry) return;  // the C++ side let go of this proxy
  std::vector<JavaValue> values;
  const jsize n = args ? env->GetArrayLength(args) : 0;
  values.reserve(static_cast<size_t>(n));
  for (jsize i = 0; i < n; ++i) {
    jobject a = env->GetObjectArrayElement(args, i);
    values.push_back(JavaBridgeAccess::FromObject(env, a));
    if (a) env->DeleteLocalRef(a);
  }
  // Calls can nest: a handler may call Java, which calls another proxy on the same thread. The
  // outer number is put back afterwards.
  const int64_t outer = tCallingProxy;
  tCallingProxy = target;
  entry->handler(FromJava(env, method), values);
  tCallingProxy = outer;
  {
    std::lock_guard<std::mutex> lock(S().proxyMutex);
    // Changed under the mutex so that a destructor between testing the count and going to sleep
    // cannot miss the notify that follows.
    --entry->calls;
  }
  S().proxyCallEnded.notify_all();
}

void JNICALL NativeShowCreative(JNIEnv* env, jclass, jstring network, jint product, jfloat seconds) {
  JavaBridge::CreativeHook hook;
  {
    std::lock_guard<std::mutex> lock(S().hookMutex);
    // Copied so the hook runs unlocked and may itself call SetCreativeHook.
    hook = S().creativeHook;
  }
  const std::string name = FromJava(env, network);
  if (hook) hook(name, static_cast<int>(product), static_cast<float>(seconds));
  else Log::Info("java bridge: %s asked to show a creative (product %d); nothing draws it", name.c_str(), product);
}

void JNICALL NativeHideBanner(JNIEnv* env, jclass cls, jstring network) {
  // Hiding goes through the same hook as showing, as product 0 with -1 seconds; the hook has to
  // recognise that pair.
  NativeShowCreative(env, cls, network, 0, -1.0f);
}

bool RegisterNatives(JNIEnv* env) {
  jclass handler = env->FindClass("dl/bridge/NativeHandler");
  jclass host = env->FindClass("dl/bridge/Host");
  if (!Ok(env, "finding the bridge's own classes (is the bridge jar on the class path?)") || !handler || !host)
    return false;
  // Each signature must agree with both the Java declaration and the C++ function's parameters
  // after the environment and class: J is the jlong, then the String, then the Object array, and V
  // means no result.
  JNINativeMethod invoke{const_cast<char*>("invoke0"), const_cast<char*>("(JLjava/lang/String;[Ljava/lang/Object;)V"),
                         reinterpret_cast<void*>(&NativeInvoke)};
  JNINativeMethod host_methods[] = {
      {const_cast<char*>("showCreative"), const_cast<char*>("(Ljava/lang/String;IF)V"),
       reinterpret_cast<void*>(&NativeShowCreative)},
      {const_cast<char*>("hideBanner"), const_cast<char*>("(Ljava/lang/String;)V"),
       reinterpret_cast<void*>(&NativeHideBanner)}};
  const bool ok = env->RegisterNatives(handler, &invoke, 1) == JNI_OK && env->RegisterNatives(host, host_methods, 2) == JNI_OK;
  env->DeleteLocalRef(handler);
  env->DeleteLocalRef(host);
  return Ok(env, "registering the bridge's natives") && ok;
}

}  // namespace

JavaProxy::JavaProxy(const std::string& interfaceName, Handler handler) {
  JNIEnv* env = Env();
  if (!env) {
    Log::Warn("java bridge: a proxy for %s asked for with no Java VM running", interfaceName.c_str());
    return;
  }
  {
    std::lock_guard<std::mutex> lock(S().proxyMutex);
    // The handler is registered before the Java object exists, so a call arriving as soon as the
    // proxy is made already finds it.
    id_ = ++S().nextProxy;
    auto entry = std::make_shared<Shared::ProxyEntry>();
    entry->handler = std::move(handler);
    S().proxies[id_] = std::move(entry);
  }
  jclass cls = env->FindClass("dl/bridge/NativeHandler");
  jmethodID make = cls ? env->GetStaticMethodID(cls, "make", "(Ljava/lang/String;J)Ljava/lang/Object;") : nullptr;
  if (!Ok(env, "finding the proxy maker") || !make) return;
  jstring jname = env->NewStringUTF(interfaceName.c_str());
  jobject proxy = env->CallStaticObjectMethod(cls, make, jname, static_cast<jlong>(id_));
  env->DeleteLocalRef(jname);
  env->DeleteLocalRef(cls);
  if (!Ok(env, "making a proxy for " + interfaceName)) return;
  object_ = JavaBridgeAccess::Wrap(env, proxy);
}

JavaProxy::~JavaProxy() {
  std::unique_lock<std::mutex> lock(S().proxyMutex);
  auto it = S().proxies.find(id_);
  if (it == S().proxies.end()) return;
  std::shared_ptr<Shared::ProxyEntry> entry = it->second;
  S().proxies.erase(it);  // no new call starts
  // Calls already inside the handler (on Java's threads) end before what the
  // handler reaches goes away; one from inside a call cannot wait for itself.
  const int own = tCallingProxy == id_ ? 1 : 0;
  // wait releases the mutex, letting running calls finish. Destroyed from its own handler with no
  // other call, the count is 1 and `own` is 1, so it returns at once; with a second thread inside,
  // it waits for the count to fall from 2 to 1. The destroying thread must hold no lock the
  // handler needs, or the wait never ends.
  S().proxyCallEnded.wait(lock, [&] { return entry->calls <= own; });
}

// =============================================================================
// [SECTION] Starting the VM
// =============================================================================

namespace {

// Paths in order of preference, the caller's first. They are not checked here; StartNow takes the
// first that loads and has the entry point.
std::vector<std::string> LibraryCandidates(const std::string& given) {
  std::vector<std::string> out;
  if (!given.empty()) out.push_back(given);
  if (const char* home = std::getenv("JAVA_HOME"); home && *home) out.push_back(std::string(home) + "/lib/server/libjvm.so");
  out.push_back(std::string(DL_JDK_HOME) + "/lib/server/libjvm.so");  // the JDK the build used
  out.push_back("/usr/lib/jvm/java-17-openjdk-amd64/lib/server/libjvm.so");
  out.push_back("/usr/lib/jvm/default-java/lib/server/libjvm.so");
  return out;
}

bool StartNow(const JavaBridge::Options& options, std::string& error) {
  using CreateVm = jint (*)(JavaVM**, void**, void*);
  CreateVm create = nullptr;
  std::string tried;
  for (const std::string& path : LibraryCandidates(options.library)) {
    void* lib = dlopen(path.c_str(), RTLD_NOW | RTLD_GLOBAL);
    if (!lib) {
      tried += (tried.empty() ? "" : ", ") + path;
      continue;
    }
    create = reinterpret_cast<CreateVm>(dlsym(lib, "JNI_CreateJavaVM"));
    if (create) break;
  }
  if (!create) {
    error = "no Java VM library found (tried " + tried + ")";
    return false;
  }
  std::vector<std::string> texts = {"-Djava.class.path=" + options.classPath};
  for (const std::string& o : options.vmOptions) texts.push_back(o);
  std::vector<JavaVMOption> vmOptions(texts.size());
  // The options point into `texts`, so it must be complete before this loop, since growing it
  // could move the strings, and must live until the VM is created.
  for (size_t i = 0; i < texts.size(); ++i) vmOptions[i] = {const_cast<char*>(texts[i].c_str()), nullptr};
  JavaVMInitArgs args{};
  args.version = JNI_VERSION_1_8;
  args.nOptions = static_cast<jint>(vmOptions.size());
  args.options = vmOptions.data();
  // An option the VM does not know makes the start fail instead of being skipped.
  args.ignoreUnrecognized = JNI_FALSE;
  JNIEnv* env = nullptr;
  if (create(&gVm, reinterpret_cast<void**>(&env), &args) != JNI_OK || !gVm) {
    gVm = nullptr;
    error = "the Java VM did not start";
    return false;
  }
  // Exit handlers and static destructors run in reverse order, so statics built before this line
  // are destroyed after the flag is set, and their Java references are left alone.
  std::atexit([] { gExiting = true; });
  // The types come first: once the natives are registered Java may call in, and NativeInvoke needs
  // gTypes to convert arguments.
  if (!LoadTypes(env) || !RegisterNatives(env)) {
    error = "the Java VM started without the bridge's classes (class path: " + options.classPath + ")";
    return false;
  }
  return true;
}

}  // namespace

bool JavaBridge::Start(const Options& options, std::string& error) {
  // Held for the whole start, so simultaneous callers wait for the one attempt. Later calls ignore
  // their options and get the first outcome; `error` is empty after a success.
  std::lock_guard<std::mutex> lock(gStartMutex);
  if (!gStartTried) {
    gStartTried = true;
    gStartOk = StartNow(options, gStartError);
    if (gStartOk) Log::Info("java bridge: Java VM running (class path %s)", options.classPath.c_str());
    else Log::Warn("java bridge: %s", gStartError.c_str());
  }
  error = gStartError;
  return gStartOk;
}

// `done` runs on the new thread, not the caller's. The thread is detached and nothing joins it, so
// whatever `done` captures must stay valid until it has run.
void JavaBridge::StartAsync(Options options, std::function<void(bool, const std::string&)> done) {
  std::thread([options = std::move(options), done = std::move(done)] {
    std::string error;
    const bool ok = Start(options, error);
    if (done) done(ok, error);
  }).detach();
}

bool JavaBridge::running() {
  // Start holds this mutex while it works, so asking during a start waits for its result.
  std::lock_guard<std::mutex> lock(gStartMutex);
  return gStartOk;
}

void JavaBridge::SetCreativeHook(CreativeHook hook) {
  // An empty hook brings back the plain log line. A call that has already copied the old hook may
  // still be running it after this returns, so what the old one captured must outlive that call.
  std::lock_guard<std::mutex> lock(S().hookMutex);
  S().creativeHook = std::move(hook);
}


}  // namespace dl
