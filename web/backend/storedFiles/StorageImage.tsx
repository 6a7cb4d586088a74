// An image whose address may name a private stored file; it appears once resolved and stays hidden when the
// picture cannot be had.
import { useEffect, useState, type ImgHTMLAttributes } from 'react';
import { resolveStorageImage } from './resolveStorageImage';

export type StorageImageProps = Omit<ImgHTMLAttributes<HTMLImageElement>, 'src'> & { src?: string | null };

export function StorageImage({ src, alt, className, onError, ...rest }: StorageImageProps) {
  const [resolved, setResolved] = useState<{ src: string; address: string | null } | null>(null);
  const [broken, setBroken] = useState(false);

  useEffect(() => {
    let current = true;
    setBroken(false);
    if (!src) return;
    resolveStorageImage(src).then(
      (address) => {
        if (current) setResolved({ src, address });
      },
      () => {
        if (current) setResolved({ src, address: null });
      },
    );
    return () => {
      current = false;
    };
  }, [src]);

  if (!src || !resolved || resolved.src !== src || !resolved.address || broken) return null;
  return (
    <img
      {...rest}
      src={resolved.address}
      alt={alt ?? ''}
      className={className}
      onError={(event) => {
        setBroken(true);
        onError?.(event);
      }}
    />
  );
}
