package com.driftline.house;

import dl.bridge.Host;
import java.util.ArrayList;
import java.util.List;
import java.util.Random;
import java.util.concurrent.Executors;
import java.util.concurrent.ScheduledExecutorService;
import java.util.concurrent.TimeUnit;

/**
 * The house ad network's library, as the desktop runs it: a singleton that
 * loads banners, interstitials, videos and a point window and reports to its
 * listeners on a thread of its own. Ads become ready after a latency, fill or
 * fail at the rates of the system properties "house.fill" (0..1, default 0.9)
 * and "house.latency_ms" (default 300), drawn from "house.seed"; a creative is
 * drawn by the game's overlay (Host.showCreative), which reports back through
 * creativeClosed. Products: 0 banner, 1 interstitial, 2 video, 3 point.
 * HostileHouseAds (tests) misbehaves through the protected steps.
 */
public class HouseAds {
    public static final int BANNER = 0, INTERSTITIAL = 1, VIDEO = 2, POINT = 3;
    private static final String NETWORK = "house";
    private static final float[] SHOW_SECONDS = {0f, 5f, 15f, 3f};  // how long each kind is on screen

    private static HouseAds instance;

    /** Calls of init() since the process started: each client registers once. */
    public static volatile int initCalls;

    protected final ScheduledExecutorService worker = Executors.newSingleThreadScheduledExecutor(r -> {
        Thread t = new Thread(r, "house-ads-callbacks");
        t.setDaemon(true);
        return t;
    });
    private final List<HouseAdsListener> listeners = new ArrayList<>();
    private final boolean[] ready = new boolean[4];
    private final String[] media = new String[4];
    private final Random random;
    private final double fill;
    private final long latencyMs;
    private volatile int server = 2;  // production
    private int served;

    protected HouseAds() {
        random = new Random(Long.getLong("house.seed", 1L));
        fill = clamp(Double.parseDouble(System.getProperty("house.fill", "0.9")));
        latencyMs = Math.max(0L, Long.getLong("house.latency_ms", 300L));
    }

    private static double clamp(double v) {
        return Double.isNaN(v) ? 0.9 : Math.max(0.0, Math.min(1.0, v));
    }

    public static synchronized HouseAds getInstance() {
        if (instance == null) instance = new HouseAds();
        return instance;
    }

    public void init(Object activity, HouseAdsListener listener) {
        initCalls++;
        synchronized (listeners) {
            listeners.add(listener);
        }
        worker.schedule(() -> listener.onInit(activity != null, activity != null ? "ready" : "no activity"),
                latencyMs, TimeUnit.MILLISECONDS);
    }

    public void readyAd(int product, String medID) {
        if (!valid(product)) {
            each(l -> l.onError(product, "unknown product", String.valueOf(product)));
            return;
        }
        worker.schedule(() -> {
            boolean filled;
            synchronized (this) {
                filled = random.nextDouble() < fill;
                ready[product] = filled;
                media[product] = medID;
            }
            if (filled) each(l -> l.onReady(product, true, medID));
            else each(l -> l.onError(product, "no fill", medID));
        }, latencyMs, TimeUnit.MILLISECONDS);
    }

    public synchronized boolean isReadyAd(int product) {
        return valid(product) && ready[product];
    }

    public void createAd(int product) {
        synchronized (this) {
            if (!valid(product) || !ready[product]) {
                worker.execute(() -> each(l -> l.onCreate(product, false, "not ready")));
                return;
            }
            if (product != BANNER) ready[product] = false;  // a banner stays until removed
        }
        worker.execute(() -> each(l -> l.onCreate(product, true, "shown")));
        Host.showCreative(NETWORK, product, SHOW_SECONDS[product]);
    }

    /** The game's overlay took the creative down; `watched`: a video ran to its end. */
    public void creativeClosed(int product, boolean watched) {
        String next;
        synchronized (this) {
            next = "med-" + product + "-" + (++served);
        }
        worker.execute(() -> deliverClose(product, watched, next));
    }

    /** On the worker: a watched video's reward, then the close with the next media ID. */
    protected void deliverClose(int product, boolean watched, String next) {
        if (product == VIDEO && watched) reward();
        each(l -> l.onClose(product, next));
    }

    /** A video reward to every listener. */
    protected void reward() {
        each(l -> l.onReward(VIDEO, "blue cube", 1));
    }

    public void removeBanner() {
        synchronized (this) {
            ready[BANNER] = false;
        }
        Host.hideBanner(NETWORK);
        worker.execute(() -> each(l -> l.onSuccess(BANNER, "banner removed", "")));
    }

    public void createPointWindow() {
        worker.execute(() -> each(l -> l.onSuccess(POINT, "point window", "opened")));
        Host.showCreative(NETWORK, POINT, SHOW_SECONDS[POINT]);
    }

    public void setServer(int server) {
        this.server = server;
    }

    public int getServer() {
        return server;
    }

    private static boolean valid(int product) {
        return product >= BANNER && product <= POINT;
    }

    protected interface Call {
        void to(HouseAdsListener l);
    }

    protected void each(Call call) {
        List<HouseAdsListener> now;
        synchronized (listeners) {
            now = new ArrayList<>(listeners);
        }
        for (HouseAdsListener l : now) call.to(l);
    }
}
