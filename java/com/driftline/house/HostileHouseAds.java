package com.driftline.house;

import java.util.Arrays;
import java.util.HashSet;
import java.util.Set;
import java.util.concurrent.TimeUnit;
import java.util.concurrent.atomic.AtomicInteger;

/**
 * For tests only: the house library as a careless or hostile one behaves,
 * selected by the setting house_library_class. What it does wrong is the
 * system property "house.hostile", a comma-separated list of:
 * late (a video's reward comes "house.late_ms" after its close, default 150),
 * twice (every reward twice), unsolicited (bursts of video rewards nobody asked
 * for, every 40 ms), throws (every third call of readyAd, isReadyAd and
 * createAd throws) and blocks (readyAd and createAd hold the caller 30 ms and
 * each callback waits 5 ms on the library's thread).
 */
public final class HostileHouseAds extends HouseAds {
    private static HostileHouseAds hostile;

    private final Set<String> modes;
    private final long lateMs;
    private final AtomicInteger calls = new AtomicInteger();
    private boolean flooding;

    private HostileHouseAds() {
        modes = new HashSet<>(Arrays.asList(System.getProperty("house.hostile", "").split(",")));
        lateMs = Math.max(0L, Long.getLong("house.late_ms", 150L));
    }

    public static synchronized HouseAds getInstance() {
        if (hostile == null) hostile = new HostileHouseAds();
        return hostile;
    }

    private boolean has(String mode) {
        return modes.contains(mode);
    }

    /** throws and blocks: what the game's calls meet. */
    private void misbehave(String call) {
        if (has("blocks")) sleep(30);
        if (has("throws") && calls.incrementAndGet() % 3 == 0)
            throw new IllegalStateException("hostile library: " + call + " failed");
    }

    private static void sleep(long ms) {
        try {
            Thread.sleep(ms);
        } catch (InterruptedException e) {
            Thread.currentThread().interrupt();
        }
    }

    @Override
    public void init(Object activity, HouseAdsListener listener) {
        super.init(activity, has("blocks") ? slow(listener) : listener);
        synchronized (this) {
            if (!has("unsolicited") || flooding) return;
            flooding = true;
        }
        worker.scheduleAtFixedRate(() -> {
            for (int i = 0; i < 3; i++) reward();
        }, 40, 40, TimeUnit.MILLISECONDS);
    }

    /** A listener whose every call waits a little on the library's thread first. */
    private static HouseAdsListener slow(HouseAdsListener l) {
        return new HouseAdsListener() {
            public void onInit(boolean isInit, String message) { sleep(5); l.onInit(isInit, message); }
            public void onSuccess(int p, String m, String d) { sleep(5); l.onSuccess(p, m, d); }
            public void onError(int p, String m, String d) { sleep(5); l.onError(p, m, d); }
            public void onReady(int p, boolean ok, String m) { sleep(5); l.onReady(p, ok, m); }
            public void onCreate(int p, boolean ok, String m) { sleep(5); l.onCreate(p, ok, m); }
            public void onReward(int p, String r, int n) { sleep(5); l.onReward(p, r, n); }
            public void onClose(int p, String id) { sleep(5); l.onClose(p, id); }
        };
    }

    @Override
    public void readyAd(int product, String medID) {
        misbehave("readyAd");
        super.readyAd(product, medID);
    }

    @Override
    public boolean isReadyAd(int product) {
        misbehave("isReadyAd");
        return super.isReadyAd(product);
    }

    @Override
    public void createAd(int product) {
        misbehave("createAd");
        super.createAd(product);
    }

    @Override
    protected void reward() {
        super.reward();
        if (has("twice")) super.reward();
    }

    @Override
    protected void deliverClose(int product, boolean watched, String next) {
        if (!has("late") || product != VIDEO || !watched) {
            super.deliverClose(product, watched, next);
            return;
        }
        super.deliverClose(product, false, next);  // closed first, the reward after
        worker.schedule(this::reward, lateMs, TimeUnit.MILLISECONDS);
    }
}
