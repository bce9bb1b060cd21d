package com.driftline.player;

/**
 * The desktop's stand-in for the Android player activity: what libraries
 * receive as "the current activity". It only names itself.
 */
public final class PlayerActivity {
    /** The activity the game runs in (one per process). */
    public static final PlayerActivity currentActivity = new PlayerActivity();

    private PlayerActivity() {}

    @Override
    public String toString() {
        return "PlayerActivity(desktop)";
    }
}
