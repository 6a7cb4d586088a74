import { act, renderHook } from '@testing-library/react';
import { afterEach, describe, expect, it } from 'vitest';
import { LIGHT_MODE_CLASS, LIGHT_MODE_KEY, resolveLightMode, setLightMode, storedLightMode } from './theme';
import { useLightMode } from './useLightMode';

describe('theme precedence', () => {
  it.each([
    [true, false, true],
    [false, true, false],
    [undefined, true, true],
    [undefined, false, false],
    [undefined, undefined, false],
    [undefined, 'true', false],
  ])('device %j, profile %j → light %j', (stored, profile, light) => {
    expect(resolveLightMode(stored, profile)).toBe(light);
  });
});

describe('light mode switch', () => {
  afterEach(() => {
    localStorage.clear();
    document.documentElement.classList.remove(LIGHT_MODE_CLASS);
  });

  it('reads "light_mode" text: only "true" is light', () => {
    expect(storedLightMode()).toBeUndefined();
    localStorage.setItem(LIGHT_MODE_KEY, 'true');
    expect(storedLightMode()).toBe(true);
    localStorage.setItem(LIGHT_MODE_KEY, 'yes');
    expect(storedLightMode()).toBe(false);
  });

  it('setLightMode stores the choice, marks the root element and tells mounted pages', () => {
    const { result } = renderHook(() => useLightMode());
    expect(result.current).toBe(false);
    act(() => setLightMode(true));
    expect(localStorage.getItem(LIGHT_MODE_KEY)).toBe('true');
    expect(document.documentElement.classList.contains(LIGHT_MODE_CLASS)).toBe(true);
    expect(result.current).toBe(true);
    act(() => setLightMode(false));
    expect(document.documentElement.classList.contains(LIGHT_MODE_CLASS)).toBe(false);
    expect(result.current).toBe(false);
  });
});
