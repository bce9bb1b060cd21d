package dl.bridge;

import java.lang.reflect.InvocationHandler;
import java.lang.reflect.Method;
import java.lang.reflect.Proxy;

/**
 * Forwards every call of a Java interface to the game's native code: the
 * proxies the bridge makes for listener interfaces. Object's own methods are
 * answered here; the rest go to the native target with the method's name and
 * its arguments, boxed. A target the game has let go answers nothing.
 */
public final class NativeHandler implements InvocationHandler {
    private final long target;

    private NativeHandler(long target) {
        this.target = target;
    }

    /** A proxy implementing the interface `interfaceName` for the native target `target`. */
    public static Object make(String interfaceName, long target) throws ClassNotFoundException {
        ClassLoader loader = ClassLoader.getSystemClassLoader();
        Class<?> iface = Class.forName(interfaceName, true, loader);
        return Proxy.newProxyInstance(loader, new Class<?>[] {iface}, new NativeHandler(target));
    }

    @Override
    public Object invoke(Object proxy, Method method, Object[] args) {
        switch (method.getName()) {
            case "toString":
                if (args == null) return "NativeHandler proxy #" + target;
                break;
            case "hashCode":
                if (args == null) return Long.hashCode(target);
                break;
            case "equals":
                if (args != null && args.length == 1) return proxy == args[0];
                break;
            default:
                break;
        }
        invoke0(target, method.getName(), args == null ? new Object[0] : args);
        return null;
    }

    private static native void invoke0(long target, String method, Object[] args);
}
