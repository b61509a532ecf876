package studio.deephaul;

import org.libsdl.app.SDLActivity;

/**
 * The game's activity: SDL's, with SDL built into the game's own library, so
 * that one library is loaded and its SDL_main runs.
 */
public class DeepHaulActivity extends SDLActivity {
    @Override
    protected String[] getLibraries() {
        return new String[] { "main" };
    }
}
