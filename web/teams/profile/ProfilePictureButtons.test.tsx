import { cleanup, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { installMobileShell } from '../../backend/push/testing/fakeMobileShell';
import { CAMERA_PLUGIN_NAME } from '../../foundation/native/cameraPlugin';
import { fakeCamera } from '../../foundation/native/testing/fakePlugins';
import { PictureFileButton, PicturePhotoButtons } from './ProfilePictureButtons';

function renderControls(onFile = vi.fn(), onFailure = vi.fn()) {
  render(
    <>
      <PictureFileButton uploading={false} onFile={onFile} />
      <PicturePhotoButtons uploading={false} onFile={onFile} onFailure={onFailure} />
    </>,
  );
  return { onFile, onFailure };
}

let removeShell: (() => void) | null = null;
afterEach(() => {
  cleanup();
  removeShell?.();
  removeShell = null;
});

describe('the profile picture controls', () => {
  it('off the mobile shell: the camera icon picks a file; no Camera or Library', () => {
    const { onFile } = renderControls();
    expect(screen.queryByRole('button', { name: 'Camera' })).toBeNull();
    const file = new File(['x'], 'me.png', { type: 'image/png' });
    fireEvent.change(document.querySelector('input[type="file"]')!, { target: { files: [file] } });
    expect(onFile).toHaveBeenCalledWith(file);
  });

  it.each([
    ['Camera', 'CAMERA'],
    ['Library', 'PHOTOS'],
  ])('inside the shell, "%s" takes a 512 × 512 photo at quality 80 and hands it to the upload', async (button, source) => {
    const camera = fakeCamera();
    removeShell = installMobileShell('android', { [CAMERA_PLUGIN_NAME]: camera });
    const { onFile } = renderControls();
    expect(screen.queryByRole('button', { name: 'Upload photo' })).toBeNull();
    fireEvent.click(screen.getByRole('button', { name: button }));
    await waitFor(() => expect(onFile).toHaveBeenCalledTimes(1));
    expect(camera.requests).toEqual([{ source, width: 512, height: 512, quality: 80, resultType: 'base64' }]);
    const file = onFile.mock.calls[0][0] as File;
    expect([file.name, file.type, await file.text()]).toEqual(['profile-photo.jpg', 'image/jpeg', 'jpeg-bytes']);
  });

  it('a cancelled photo uploads nothing and reports nothing', async () => {
    const camera = fakeCamera();
    camera.photo = null;
    removeShell = installMobileShell('ios', { [CAMERA_PLUGIN_NAME]: camera });
    const { onFile, onFailure } = renderControls();
    fireEvent.click(screen.getByRole('button', { name: 'Camera' }));
    await waitFor(() => expect(camera.requests).toHaveLength(1));
    await new Promise((done) => setTimeout(done, 0));
    expect(onFile).not.toHaveBeenCalled();
    expect(onFailure).not.toHaveBeenCalled();
  });
});
