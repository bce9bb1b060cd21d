package dl.bridge;

/**
 * What Java code may ask of the game: drawing a creative on the game's own
 * advert overlay. The game answers through the library's own methods.
 */
public final class Host {
    private Host() {}

    /** Asks the game to show a creative of `product` from `network` for `seconds`. */
    public static native void showCreative(String network, int product, float seconds);

    /** Tells the game that `network`'s banner is down. */
    public static native void hideBanner(String network);
}
