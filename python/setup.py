from setuptools import setup

setup(
    name="tarvo",
    version="0.1.0",
    description="Frames of video files, image lists and still images as NumPy arrays, through libtarvo",
    packages=["tarvo"],
    install_requires=["numpy"],
    python_requires=">=3.9",
)
